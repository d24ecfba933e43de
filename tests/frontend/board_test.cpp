// SPDX-License-Identifier: GPL-3.0-or-later
// Board record, attack tables, attack queries, validation and set-up from text.
#include "model_support.h"

#include "frontend/atak.h"
#include "frontend/util.h"

#include <random>

using namespace model_test;

namespace {

BitBoard Bits(std::initializer_list<int> squares) {
    BitBoard b = 0;
    for (int sq : squares) b |= BitPosArray[sq];
    return b;
}

// Sliding attacks traced square by square on the plain occupancy.
BitBoard TracedAttack(int sq, BitBoard occupied, bool diagonal, bool straight) {
    static const int steps[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                                    {-1, 0},  {0, -1}, {0, 1},  {1, 0}};
    BitBoard b = 0;
    for (int d = 0; d < 8; ++d) {
        if ((d < 4 && !diagonal) || (d >= 4 && !straight)) continue;
        for (int r = Rank(sq) + steps[d][0], f = File(sq) + steps[d][1];
             r >= 0 && r < 8 && f >= 0 && f < 8; r += steps[d][0], f += steps[d][1]) {
            b |= BitPosArray[8 * r + f];
            if (occupied & BitPosArray[8 * r + f]) break;
        }
    }
    return b;
}

} // namespace

TEST(FrontendBoard, BitScansAndCounts) {
    InitOnce();
    EXPECT_EQ(BitPosArray[A1], 0x8000000000000000ULL);
    EXPECT_EQ(BitPosArray[H8], 1ULL);
    EXPECT_EQ(lzArray[1], 15);
    EXPECT_EQ(lzArray[0x8000], 0);
    EXPECT_EQ(lzArray[0x00ff], 8);
    EXPECT_EQ(BitCount[0xffff], 16);
    EXPECT_EQ(BitCount[0x5555], 8);
    const struct {
        BitBoard b;
        int low, high, count;
    } cases[] = {
        {Bits({A1}), A1, A1, 1},         {Bits({H8}), H8, H8, 1},
        {Bits({C3, F6, H8}), C3, H8, 3}, {Bits({B4, G5}), B4, G5, 2},
        {Bits({A2, H2, D7}), A2, D7, 3}, {~BitBoard{0}, A1, H8, 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadz(c.b), c.low);
        EXPECT_EQ(trailz(c.b), c.high);
        EXPECT_EQ(nbits(c.b), c.count);
    }
}

TEST(FrontendBoard, LineTables) {
    InitOnce();
    EXPECT_EQ(directions[E1][E1], -1);
    EXPECT_EQ(directions[E1][G2], -1);
    EXPECT_EQ(directions[A1][H8], 3);
    EXPECT_EQ(directions[H8][A1], 0);
    EXPECT_EQ(directions[E4][E8], 7);
    EXPECT_EQ(directions[E4][A4], 5);
    EXPECT_EQ(FromToRay[A1][H8], Bits({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(FromToRay[E1][E4], Bits({E2, E3, E4}));
    EXPECT_EQ(FromToRay[A1][B3], 0u);
    EXPECT_EQ(Ray[D4][1], Bits({E3, F2, G1}));
    EXPECT_EQ(Ray[H1][6], 0u);
    EXPECT_EQ(RankBit[0], Bits({A1, B1, C1, D1, E1, F1, G1, H1}));
    EXPECT_EQ(FileBit[7], Bits({H1, H2, H3, H4, H5, H6, H7, H8}));
    EXPECT_EQ(MoveArray[knight][A1], Bits({B3, C2}));
    EXPECT_EQ(MoveArray[pawn][E2], Bits({D3, F3}));
    EXPECT_EQ(MoveArray[bpawn][A7], Bits({B6}));
    EXPECT_EQ(MoveArray[king][H8], Bits({G8, G7, H7}));
    EXPECT_EQ(nbits(MoveArray[queen][D4]), 27);
    // Rotated numberings as laid out: h1, g1, h2, f1 start the 45-degree board,
    // a1, a2, b1, a3 the 315-degree one; the long diagonals are 28..35.
    EXPECT_EQ(r45[H1], 0);
    EXPECT_EQ(r45[G1], 1);
    EXPECT_EQ(r45[H2], 2);
    EXPECT_EQ(r45[F1], 3);
    EXPECT_EQ(r45[A1], 28);
    EXPECT_EQ(r45[H8], 35);
    EXPECT_EQ(r315[A1], 0);
    EXPECT_EQ(r315[A2], 1);
    EXPECT_EQ(r315[B1], 2);
    EXPECT_EQ(r315[A8], 28);
    EXPECT_EQ(r315[H1], 35);
}

// The rotated lookups agree with a square-by-square trace on random boards.
TEST(FrontendBoard, RotatedAttacksMatchTracedRays) {
    InitOnce();
    std::mt19937_64 rng(12345);
    for (int trial = 0; trial < 300; ++trial) {
        std::memset(&board, 0, sizeof board);
        BitBoard occ = rng() & rng(); // about a quarter of the squares
        board.pieces[white][pawn] = occ;
        UpdateFriends();
        UpdateCBoard();
        UpdateRotated();
        for (int sq = 0; sq < 64; ++sq) {
            ASSERT_EQ(RookAttack(sq), TracedAttack(sq, occ, false, true)) << sq;
            ASSERT_EQ(BishopAttack(sq), TracedAttack(sq, occ, true, false)) << sq;
        }
    }
}

TEST(FrontendBoard, SquaresAttackedInTheOpening) {
    SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int sq = A4; sq <= H5; ++sq) {
        EXPECT_FALSE(SqAtakd(sq, white)) << algbr[sq];
        EXPECT_FALSE(SqAtakd(sq, black)) << algbr[sq];
    }
    EXPECT_TRUE(SqAtakd(F3, white));
    EXPECT_FALSE(SqAtakd(F3, black));
    EXPECT_EQ(AttackTo(F3, white), Bits({G1, E2, G2}));
    EXPECT_EQ(AttackTo(D2, white), Bits({B1, C1, D1, E1}));
    EXPECT_EQ(AttackTo(E4, white), 0u);
}

TEST(FrontendBoard, AttacksStopAtTheFirstPiece) {
    SetPosition("4k3/8/8/8/1q6/8/3P4/Q3K2R w K - 0 1");
    // The d2 pawn shields e1 from the b4 queen; the a1 queen and h1 rook see
    // along rank 1 up to the king only.
    EXPECT_FALSE(SqAtakd(E1, black));
    EXPECT_TRUE(SqAtakd(D2, black));
    EXPECT_EQ(AttackTo(D1, white), Bits({A1, E1}));
    EXPECT_EQ(AttackTo(F1, white), Bits({E1, H1}));
    EXPECT_EQ(AttackTo(A4, black), Bits({B4}));
}

TEST(FrontendBoard, PinnedOnKing) {
    const struct {
        const char* fen;
        int sq;
        int pinned;
    } cases[] = {
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", D2, 1},   // bishop pins along the diagonal
        {"4k3/8/8/8/1r6/8/3N4/4K3 w - - 0 1", D2, 0},   // a rook does not pin diagonally
        {"4k3/8/8/8/1b6/2P5/3N4/4K3 w - - 0 1", D2, 0}, // another piece in between
        {"4k3/8/8/8/1B6/8/3N4/4K3 w - - 0 1", D2, 0},   // own bishop behind
        {"4k3/4q3/8/8/8/8/4R3/4K3 w - - 0 1", E2, 1},   // queen pins along the file
        {"4k3/8/8/8/8/8/3N4/2N1K3 w - - 0 1", D2, 0},   // nothing beyond
        {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", D1, 1},     // along the rank, king above
        {"8/8/8/8/8/8/3K4/3N3k w - - 0 1", D1, 0},      // nothing beyond, king below
        {"3r4/8/8/8/3N4/8/3K4/7k w - - 0 1", D4, 1},    // king below the piece
    };
    for (const auto& c : cases) {
        SetPosition(c.fen);
        EXPECT_EQ(PinnedOnKing(c.sq, white), c.pinned) << c.fen;
    }
}

TEST(FrontendBoard, ValidateBoardRefusals) {
    const struct {
        const char* fen;
        bool valid;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", false},     // two White kings
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false},        // no Black king
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", false},    // Black king capturable
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", true},     // Black in check is fine
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", true},    // pawn behind the ep square
        {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", false},     // ep square without its pawn
        {"7k/8/3N4/3pP3/8/8/8/4K3 w - d6 0 1", false}, // ep square holds the capturer's own knight
        {"7k/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", false}, // ... or an enemy piece
        {"4k3/8/8/8/3pP3/4B3/8/K7 b - e3 0 1", false}, // ... also with Black to move
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", false}, // rook not on h1
        {"4k3/8/8/8/8/8/8/3K3R w K - 0 1", false},  // king not on e1
        {"r3k3/8/8/8/8/8/8/4K3 w q - 0 1", true},
        {"1r2k3/8/8/8/8/8/8/4K3 w q - 0 1", false}, // rook not on a8
        // Positions no game reaches, which the adapter would take as a bad FEN.
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},            // a pawn on the first rank
        {"P3k3/8/8/8/8/8/8/4K3 b - - 0 1", false},            // ... or the last
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", false},            // a black one too
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", false},     // nine pawns
        {"4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1", false}, // promotions without pawns
        {"4k3/8/8/8/8/8/PPPPPP2/QQQ1K3 w - - 0 1", true},     // two queens for two pawns
        {"4k3/8/8/8/8/5n2/4r3/4K2r w - - 0 1", false},        // three checkers
        {"4k3/8/8/8/8/5n2/8/4K2r w - - 0 1", true},           // two are possible
    };
    InitOnce();
    for (const auto& c : cases) {
        // Set the position up field by field so invalid ones reach ValidateBoard too.
        SetPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        EXPECT_EQ(ParseEPD(c.fen) == 0, c.valid) << c.fen;
    }
}

TEST(FrontendBoard, ParseEPDFields) {
    SetPosition("r3k2r/8/8/8/4Pp2/8/8/R3K2R b Kq e3 0 1");
    EXPECT_EQ(board.side, black);
    EXPECT_EQ(board.castle_rights, WKINGCASTLE | BQUEENCASTLE);
    EXPECT_EQ(board.ep_square, E3);
    EXPECT_EQ(board.king_square[white], E1);
    EXPECT_EQ(board.king_square[black], E8);
    EXPECT_EQ(cboard[F4], pawn);
    EXPECT_TRUE(board.colour_pieces[black] & BitPosArray[F4]);
    EXPECT_EQ(board.occupied, Bits({A1, E1, H1, E4, F4, A8, E8, H8}));
    EXPECT_EQ(board.occupied_r90,
              Bits({r90[A1], r90[E1], r90[H1], r90[E4], r90[F4], r90[A8], r90[E8], r90[H8]}));

    // Operations after the fields: bm and id up to their semicolons.
    SetPosition("4k3/8/8/8/8/8/8/4K1Q1 w - - bm Qg6+; id \"WAC.001\";");
    EXPECT_STREQ(solution, "Qg6+");
    EXPECT_STREQ(id, "\"WAC.001\"");
    SetPosition("4k3/8/8/8/8/8/8/4K1Q1 w - -");
    EXPECT_STREQ(solution, "");
    EXPECT_STREQ(id, "");
}

TEST(FrontendBoard, ParseEPDRefusesBadTextAndKeepsTheBoard) {
    const char* bad[] = {
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // nine squares
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", // side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq -",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",    // castling
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", // ep on rank 4
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", // ep for the wrong side
        "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR b KQkq e6 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", // text ends early
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e",
        "",
        "8/8/8/8/8/8/8/8/8 w - -",        // a ninth rank
        "4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", // fails validation
    };
    for (const char* fen : bad) {
        SetPosition("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
        const Board before = board;
        int cb[64];
        std::memcpy(cb, cboard, sizeof cb);
        EXPECT_EQ(ParseEPD(fen), 1) << fen;
        EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << fen;
        EXPECT_EQ(std::memcmp(cboard, cb, sizeof cb), 0) << fen;
    }
    // A trailing "/" after rank 1 is accepted; ranks not given stay empty.
    SetPosition("4k3/8/8/8/8/8/8/4K3/ w - -");
    SetPosition("4k3/8/4K3 w - -");
    EXPECT_EQ(board.king_square[white], E6);
}

TEST(FrontendBoard, InitVarsAndNewPosition) {
    SetPosition("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    flags = HALTED;
    GameCnt = 5;
    InitVars();
    EXPECT_EQ(board.side, white);
    EXPECT_EQ(board.castle_rights, 15);
    EXPECT_EQ(board.ep_square, -1);
    EXPECT_EQ(nbits(board.occupied), 32);
    EXPECT_EQ(cboard[D1], queen);
    EXPECT_EQ(cboard[G8], knight);
    EXPECT_EQ(GameCnt, -1);
    EXPECT_EQ(computer, black);
    EXPECT_EQ(flags, HALTED | HASH | NULLMOVE);
    EXPECT_TRUE(ValidateBoard());
    NewPosition();
    EXPECT_EQ(flags, HASH | NULLMOVE);
    flags = 0;
}
