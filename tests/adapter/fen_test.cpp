// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing FEN on the adapter's board.
#include <gtest/gtest.h>

#include <cstring>

#include "adapter/attack.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "model_init.h"

using namespace adapter;

namespace {

// Sets Chess960 for the scope of a test.
struct Chess960Scope {
    // The model is initialised before the option is set, so a test that opens with this scope
    // needs no init call of its own.
    explicit Chess960Scope(bool on) {
        adapter_model_init();
        option_set("Chess960", on ? "true" : "false");
    }
    // The option outlives a single test, so it is put back here. It goes to false, not to its
    // earlier value: a scope that ends inside another one with Chess960 on would turn it off for
    // the rest of the outer scope.
    ~Chess960Scope() { option_set("Chess960", "false"); }
};

} // namespace

// The texts must already be in the form the writer produces, since they are compared character by
// character. The f6 square survives because the white pawn on e5 stands beside f5, and the last
// text checks counters other than 0 and 1.
TEST(AdapterFen, RoundTrips) {
    Chess960Scope normal(false);
    for (const char* fen : {
             StartFen,
             "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
             "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
             "r3k3/8/8/8/8/8/8/4K2R b Kq - 17 42",
         }) {
        EXPECT_EQ(fen_of(board_of(fen)), fen);
    }
}

TEST(AdapterFen, Chess960CastlingWrittenBothWays) {
    {
        // This scope sits in its own block so that its destructor runs before the part without
        // Chess960 begins.
        Chess960Scope on(true);
        // With Chess960 on, KQkq is read as usual but written back as rook files, king side first:
        // H and A for White, h and a for Black.
        EXPECT_EQ(fen_of(board_of(StartFen)),
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
        const char* fen = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1";
        // The king stands on g1 between rooks on f1 and h1, so H is the king-side right and F the
        // queen-side one, although both rooks are on the king's half of the board.
        EXPECT_EQ(fen_of(board_of(fen)), fen);
    }
    Chess960Scope off(false);
    // The same rights read from rook files are written as KQkq without Chess960.
    EXPECT_EQ(fen_of(board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1")),
              StartFen);
    // Rook-file letters are understood with Chess960 off too. The text has no counters, which is
    // why the writer's defaults 0 and 1 appear in the expected result below.
    board_t board = board_of("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -");
    EXPECT_EQ(board.castle_rook[White][SideH], sq("h1"));
    EXPECT_EQ(board.castle_rook[White][SideA], sq("f1"));
    EXPECT_EQ(board.castle_rook[Black][SideH], sq("h8"));
    EXPECT_EQ(board.castle_rook[Black][SideA], sq("f8"));
    EXPECT_EQ(fen_of(board), "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 0 1");
}

TEST(AdapterFen, CastlingLettersSelectRooks) {
    struct Case {
        const char* fen;
        int colour, side;
        const char* rook; // "" for no right
    };
    // K and Q take the outermost rook on their side of the king, while a file letter names the
    // rook itself. With the king on e1 and rooks on g1 and h1, K gives h1 but G gives g1.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/RK5R w K - 0 1", White, SideH, "h1"},
        {"4k3/8/8/8/8/8/8/RK5R w Q - 0 1", White, SideA, "a1"},
        {"4k3/8/8/8/8/8/8/RK5R w H - 0 1", White, SideH, "h1"},
        {"4k3/8/8/8/8/8/8/RK5R w A - 0 1", White, SideA, "a1"},
        {"4k3/8/8/8/8/8/8/4K1RR w K - 0 1", White, SideH, "h1"},
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", White, SideH, "g1"},
        {"1r2k1r1/8/8/8/8/8/8/4K3 w kq - 0 1", Black, SideH, "g8"},
        {"1r2k1r1/8/8/8/8/8/8/4K3 w kq - 0 1", Black, SideA, "b8"},
        // Rights without their rook, or with the king off its first rank, are dropped.
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", White, SideH, ""},
        {"4k3/8/8/8/8/8/8/4K3 w H - 0 1", White, SideH, ""},
        {"4k3/8/8/8/8/8/8/4K1N1 w G - 0 1", White, SideH, ""},
        {"4k3/8/8/8/8/8/4K3/7R w KH - 0 1", White, SideH, ""},
        {"4k3/8/8/8/8/8/8/R3K3 w h - 0 1", Black, SideH, ""},
    };
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        // A castle_rook of 0 means that the right is absent, so an empty rook text is compared
        // with 0.
        EXPECT_EQ(board.castle_rook[c.colour][c.side], *c.rook ? sq(c.rook) : 0) << c.fen;
        EXPECT_TRUE(board_is_ok(&board));
    }
    // The h1 rook gone: KQkq grants only Q, k and q.
    board_t board = board_of("r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1");
    // Black keeps both rights, since its king on e8 and the rooks on a8 and h8 are all in place.
    EXPECT_EQ(board_flags(&board), FlagsWhiteQueenSide | FlagsBlackKingSide | FlagsBlackQueenSide);
}

TEST(AdapterFen, EnPassantKeptOnlyWhereACaptureIsPossible) {
    struct Case {
        const char* fen;
        const char* ep;
    };
    // An empty ep text expects the square to be dropped without the FEN being refused. In the
    // first row the white e5 pawn can take on f6; in the last one the black d4 pawn can take on
    // e3.
    const Case cases[] = {
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "f6"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ""}, // no black pawn beside
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", ""},                            // no white pawn beside
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "e6"},
        {"4k3/8/4n3/3Pp3/8/8/8/4K3 w - e6 0 1", ""}, // target square occupied
        {"4k3/8/8/3PP3/8/8/8/4K3 w - e6 0 1", ""},   // no pawn to take
        {"4k3/8/8/8/3Pp3/8/8/4K3 w - e3 0 1", ""},   // wrong rank for the side to move
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e3"},
    };
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        EXPECT_EQ(board.ep_target, *c.ep ? sq(c.ep) : 0) << c.fen;
        // The stored key has to agree with one computed from scratch, so a dropped en-passant
        // square must not leave its entry in the key.
        EXPECT_EQ(board.key, hash_key(&board));
    }
}

TEST(AdapterFen, KeysMatchTheBookFormat) {
    struct Case {
        const char* fen;
        uint64_t key;
    };
    // The rows follow one game: e4, d5, e5, f5, Ke2. The e3 and d6 squares in the second and third
    // rows cannot be captured on, so their keys hold no en-passant entry; f6 in the fourth can,
    // and its key does.
    const Case cases[] = {
        {StartFen, 0x463B96181691FC9CULL},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(board_of(c.fen).key, c.key) << c.fen;
}

TEST(AdapterFen, CountersAreOptionalAndClamped) {
    board_t four = board_of("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(four.halfmove_clock, 0);
    // The move number is held counting from zero and written with one added, so a missing field is
    // stored as 0 and printed as 1.
    EXPECT_EQ(four.fullmove_number, 0);
    EXPECT_EQ(fen_of(four), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    board_t five = board_of("4k3/8/8/8/8/8/8/4K3 b - - 12");
    EXPECT_EQ(five.halfmove_clock, 12);
    EXPECT_EQ(five.fullmove_number, 0);
    board_t zero = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 0");
    // A move number of 0 in the text is stored as 0, not as -1.
    EXPECT_EQ(zero.fullmove_number, 0);
    // Text after the counters is ignored.
    EXPECT_EQ(board_of("4k3/8/8/8/8/8/8/4K3 w - - 3 7 bm Ke2;").fullmove_number, 6);

    // A long placement, Chess960 rights, en passant and absurd counters: the
    // counters are clamped so that the text still fits FenSize.
    Chess960Scope on(true);
    // The first counter is too large for 64 bits. The second is 2 to the 32nd plus 1, which would
    // turn into a harmless-looking 1 if it were cut to 32 bits instead of clamped.
    board_t big = board_of("r1b1k2r/1p1p1p1p/n1p3p1/1p1Pp1P1/8/N1P1P1B1/1P1P1P1P/R1B1K2R w HAha e6 "
                           "99999999999999999999 4294967297");
    EXPECT_EQ(big.halfmove_clock, 9999);
    // One less than the half-move limit because of the zero-based count: 9998 is printed as 9999.
    EXPECT_EQ(big.fullmove_number, 9998);
    char text[FenSize];
    ASSERT_TRUE(board_to_fen(&big, text, sizeof(text)));
    EXPECT_LT(std::strlen(text), static_cast<size_t>(FenSize));
    EXPECT_STREQ(
        text, "r1b1k2r/1p1p1p1p/n1p3p1/1p1Pp1P1/8/N1P1P1B1/1P1P1P1P/R1B1K2R w HAha e6 9999 9999");
    char small[FenSize - 1];
    // For this board a buffer one byte shorter than FenSize makes board_to_fen return false, so
    // callers should provide FenSize bytes and check the result.
    EXPECT_FALSE(board_to_fen(&big, small, sizeof(small)));
}

using AdapterFenDeathTest = ::testing::Test;

TEST_F(AdapterFenDeathTest, MalformedTextIsFatalWithItsPosition) {
    adapter_model_init();
    struct Case {
        const char* fen;
        int pos;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 45},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 50},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 44},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},
        {"rnbqkbnr/pppppppp/72/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 19},
        {"rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 13},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1", 48},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ\xe9q - 0 1", 48},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", 52},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", 34},
        {"", 0},
    };
    for (const Case& c : cases) {
        board_t board;
        std::string expected =
            "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(c.pos) + "\\)";
        EXPECT_EXIT(board_from_fen(&board, c.fen), ::testing::ExitedWithCode(1), expected) << c.fen;
        // A file's text is refused without ending the program.
        EXPECT_FALSE(board_try_fen(&board, c.fen)) << c.fen;
    }
}

TEST_F(AdapterFenDeathTest, ImpossiblePositionsAreRefused) {
    adapter_model_init();
    for (const char* fen : {
             "8/8/8/8/8/8/8/8 w - - 0 1",                    // no kings
             "4k3/8/8/8/8/8/8/8 w - - 0 1",                  // no white king
             "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",               // two white kings
             "4k3/8/8/8/7P/PPPPPPPP/PPPPPPPP/4K3 w - - 0 1", // seventeen white men
             "r3k2r/1P6/8/8/8/8/8/P3K2R w Kkq - 0 1",        // a white pawn on the first rank
             "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",               // and one on the last
             "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",               // a black pawn on the first
             "4k3/8/8/8/8/5n2/4r3/4K2r w - - 0 1",           // three checkers
             "4k3/8/8/8/8/8/8/4K2r b - - 0 1", // the side not to move in check: its king could be
                                               // taken
         }) {
        board_t board;
        EXPECT_EXIT(board_from_fen(&board, fen), ::testing::ExitedWithCode(1), "bad FEN") << fen;
        EXPECT_FALSE(board_try_fen(&board, fen)) << fen;
    }
    // Promoted pieces up to the missing pawns are possible.
    board_t promoted = board_of("4k3/8/8/8/8/8/PPPPPP2/QQQ1K3 w - - 0 1");
    EXPECT_EQ(promoted.kind_count[piece_to_12(WhiteQueen)], 3);
    // Sixteen men a side is the most, and it is accepted.
    board_t full = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    board_t tried;
    ASSERT_TRUE(board_try_fen(&tried, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"));
    EXPECT_TRUE(board_equal(&tried, &full));
    EXPECT_EQ(full.piece_list_len[White], 16);
    EXPECT_TRUE(board_is_ok(&full));
}
