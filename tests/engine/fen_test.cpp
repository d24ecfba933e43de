// SPDX-License-Identifier: GPL-3.0-or-later
// FEN reading (refusals at the right character, dropped rights) and the three
// position keys against known values of the key scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

class EngineFen : public ModelTest {};

struct KeyCase {
    const char* fen;
    uint64_t key;
};

TEST_F(EngineFen, KeysMatchTheBookScheme) {
    const KeyCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463B96181691FC9CULL},
        // No Black pawn can take: the en-passant field leaves no trace in the key.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ULL},
        {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00FDD303C946BDD9ULL},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3C8123EA7B067637ULL},
        {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5C3F9B829B279560ULL},
    };
    for (const KeyCase& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board.key, c.key) << c.fen;
        EXPECT_EQ(hash_key(&board), c.key) << c.fen;
    }
}

TEST_F(EngineFen, PawnAndMaterialKeysOfTheInitialPosition) {
    board_t board;
    set(&board, StartFen);
    EXPECT_EQ(board.pawn_key, 0x37FC40DA841E1692ULL);
    EXPECT_EQ(board.material_key, 0x1EA43784AF0788ABULL);
    // The material key depends on the counts only, the pawn key on the pawns only.
    board_t other;
    set(&other, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1");
    EXPECT_EQ(other.material_key, board.material_key);
    EXPECT_EQ(other.pawn_key, board.pawn_key);
    EXPECT_NE(other.key, board.key);
    set(&other, "r1bqkbnr/pppppppp/2n5/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(other.material_key, board.material_key);
    set(&other, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1");
    EXPECT_NE(other.material_key, board.material_key);
    EXPECT_EQ(other.pawn_key, board.pawn_key);
}

// The key vectors above touch few entries; a wrong value anywhere else would only
// show as book moves that are never found. So: every entry against the published
// table, and the slot each kind of key entry is taken from.
TEST_F(EngineFen, KeyTableIsThePublishedOne) {
    std::ifstream in(ZZ_TEST_DATA_DIR "/random64.txt");
    ASSERT_TRUE(in.good());
    std::string word;
    int n = 0;
    for (; in >> word; ++n) {
        ASSERT_LT(n, RandomNb);
        EXPECT_EQ(Random64[n], std::stoull(word, nullptr, 16)) << "entry " << n;
    }
    EXPECT_EQ(n, RandomNb);
    EXPECT_EQ(Random64[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(Random64[767], 0xD20D8C88C8FFE65FULL);
    EXPECT_EQ(Random64[780], 0xF8D626AAAF278509ULL);

    // Black kinds in the even rows, White in the odd ones.
    EXPECT_EQ(hash_piece_key(BlackPawn, A1), Random64[0]);
    EXPECT_EQ(hash_piece_key(WhitePawn, A1), Random64[64]);
    EXPECT_EQ(hash_piece_key(BlackKnight, B1), Random64[128 + 1]);
    EXPECT_EQ(hash_piece_key(WhiteRook, A8), Random64[64 * 7 + 56]);
    EXPECT_EQ(hash_piece_key(WhiteKing, H8), Random64[767]);
    uint64_t all_rights = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hash_castle_key(1 << i), Random64[768 + i]) << i;
        all_rights ^= Random64[768 + i];
    }
    EXPECT_EQ(hash_castle_key(FlagsNone), 0u);
    EXPECT_EQ(hash_castle_key(15), all_rights);
    EXPECT_EQ(hash_ep_key(A6), Random64[772]);
    EXPECT_EQ(hash_ep_key(H3), Random64[779]);
    EXPECT_EQ(hash_turn_key(White), Random64[780]);
    EXPECT_EQ(hash_turn_key(Black), 0u);
    // The material key reuses the first rows: 16 slots per piece12 kind.
    EXPECT_EQ(hash_material_entry(WhitePawn12, 7), Random64[7]);
    EXPECT_EQ(hash_material_entry(BlackKing12, 0), Random64[16 * 11]);
}

struct RefusalCase {
    const char* fen;
    int pos;
};

TEST_F(EngineFen, MalformedTextIsRefusedAtTheOffendingCharacter) {
    const RefusalCase cases[] = {
        {"", 0},
        {"8/8 w", 3},                                                      // rank 7 too short
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},  // '9'
        {"rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18}, // '0'
        {"rnbqkbnr/pppppppp/45/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 19}, // runs past h
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16},   // seven files
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 17}, // nine files
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", 42},  // unknown letter
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", 43}, // a ninth rank
        {"8/8/8/8/8/8/8/8", 15},                                           // ends after ranks
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 44},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wKQkq - 0 1", 45},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kK - 0 1", 47}, // out of order
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK - 0 1", 47}, // twice
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", 49},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 50},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", 52}, // wrong rank for White
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e6 0 1", 52}, // wrong rank for Black
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i6 0 1", 51},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 0 1", 51},
    };
    for (const RefusalCase& c : cases) {
        board_t board;
        int pos = -7;
        EXPECT_FALSE(board_try_from_fen(&board, c.fen, &pos)) << c.fen;
        EXPECT_EQ(pos, c.pos) << c.fen;
    }
}

// Every cut and every one-character change of good FENs: the reader stops inside the text
// (the sanitizer sees a read past it: each text has its own heap block), refuses at a
// character that is there, or sets up a board that keeps every invariant.
TEST_F(EngineFen, DamagedTextIsReadSafely) {
    int refused = 0, accepted = 0;
    for (const std::string& good : suite_fens()) {
        std::vector<std::string> texts;
        for (size_t n = 0; n < good.size(); ++n) texts.push_back(good.substr(0, n));
        for (size_t i = 0; i < good.size(); ++i)
            for (const char c : std::string("0189/ -wbKkQqPpe3")) {
                std::string text = good;
                text[i] = c;
                texts.push_back(text);
            }
        for (const std::string& text : texts) {
            auto copy = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            auto board = std::make_unique<board_t>();
            int pos = -7;
            if (board_try_from_fen(board.get(), copy.get(), &pos)) {
                EXPECT_TRUE(board_is_ok(board.get())) << text;
                ++accepted;
            } else {
                EXPECT_GE(pos, -1) << text;
                EXPECT_LE(pos, static_cast<int>(text.size())) << text;
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 1000);
    EXPECT_GT(accepted, 100);
}

TEST_F(EngineFen, ImpossiblePositionIsNotAMalformedText) {
    board_t board;
    int pos = 0;
    EXPECT_FALSE(board_try_from_fen(&board, "8/8/8/8/8/8/8/8 w - - 0 1", &pos));
    EXPECT_EQ(pos, -1);
}

TEST_F(EngineFen, FatalMessagesAndStatus) {
    board_t board;
    EXPECT_EXIT(board_from_fen(&board, "8/8 w"), ::testing::ExitedWithCode(1),
                "^board_from_fen\\(\\): bad FEN \\(pos=3\\)\n$");
    EXPECT_EXIT(board_from_fen(&board, "8/8/8/8/8/8/8/8 w - - 0 1"), ::testing::ExitedWithCode(1),
                "^board_init_list\\(\\): illegal position\n$");
}

TEST_F(EngineFen, CastlingRightsNeedKingAndRookInPlace) {
    struct Case {
        const char* fen;
        int flags;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14},  // h1 rook gone: Q, k and q only
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12}, // White king moved
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7}, // a8 holds no rook
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        {"r3k2n/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11}, // a knight is no rook
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board.castle_flags, c.flags) << c.fen;
    }
}

TEST_F(EngineFen, EnPassantSquareKeptOnlyWhenACaptureIsPossible) {
    struct Case {
        const char* fen;
        int ep_square;
    } cases[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", SquareNone},
        {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3", E6},
        {"rnbqkbnr/pppp1ppp/8/4pP2/8/8/PPPPP1PP/RNBQKBNR w KQkq e6 0 3", E6},
        // No Black pawn in front of the square: the field is dropped.
        {"rnbqkbnr/pppppppp/8/3P4/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3", SquareNone},
        // The square itself is occupied.
        {"rnbqkb1r/pppp1ppp/4n3/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3", SquareNone},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", E3},
        // A White pawn beside the e4 pawn cannot take: it must be the side to move's.
        {"rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3", SquareNone},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board.ep_square, c.ep_square) << c.fen;
        EXPECT_EQ(board.key, hash_key(&board)) << c.fen;
    }
}

TEST_F(EngineFen, HalfMoveClock) {
    struct Case {
        const char* fen;
        int clock;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 80", 37},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0},     // ends after the en-passant field
        {"4k3/8/8/8/8/8/8/4K3 w - - x 5", 0}, // no digit
        {"4k3/8/8/8/8/8/8/4K3 w - - 9999 1", 9999},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", 1000000}, // capped, no overflow
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board.halfmove_clock, c.clock) << c.fen;
        // The zero keys pushed for the reversible part never exceed what the
        // repetition test can reach.
        EXPECT_EQ(board.stack_size, std::min(c.clock, 100)) << c.fen;
    }
}

TEST_F(EngineFen, WritesBackWhatItRead) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 12 1",
    };
    for (const char* fen : fens) {
        board_t board;
        set(&board, fen);
        char text[128];
        ASSERT_TRUE(board_to_fen(&board, text, sizeof text));
        EXPECT_STREQ(text, fen);
    }
    board_t board;
    set(&board, fens[0]);
    char small[20];
    EXPECT_FALSE(board_to_fen(&board, small, sizeof small));
}

} // namespace
} // namespace engine_test
