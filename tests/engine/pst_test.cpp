// SPDX-License-Identifier: GPL-3.0-or-later
// Piece-square tables: values at the default weights, scaling by the three
// weights, and the mirror between the colours.
#include <gtest/gtest.h>

#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

// Pst is one global table that pst_init_percent refills, so a test that changes the weights would
// change what later tests read. TearDown puts 100, 100, 100 back, and GoogleTest runs it even
// after a failed assertion.
class EnginePst : public ModelTest {
  protected:
    void TearDown() override { pst_init_percent(100, 100, 100); }
};

// Takes a square by name and goes through SquareTo64, because Pst is indexed by 0..63 and not by
// the board's own square numbers.
int at(int piece12, const char* square, int stage) {
    return Pst[piece12][SquareTo64[square_from_string(square)]][stage];
}

TEST_F(EnginePst, DefaultValues) {
    struct Case {
        int piece12;
        const char* square;
        int opening, endgame;
    } cases[] = {
        {WhitePawn12, "e4", 25, 0},
        {WhitePawn12, "a2", -15, 0},
        {WhitePawn12, "d3", 15, 0},
        {WhitePawn12, "e5", 15, 0},
        {WhiteKnight12, "e4", 15, 10},
        {WhiteKnight12, "a8", -135, -40},
        {WhiteKnight12, "h8", -135, -40},
        {WhiteKnight12, "b1", -40, -30},
        {WhiteBishop12, "a1", -18, -18},
        {WhiteBishop12, "d4", 8, 6},
        {WhiteBishop12, "c1", -16, -9},
        {WhiteRook12, "d1", 3, 0},
        {WhiteRook12, "a7", -6, 0},
        {WhiteQueen12, "d1", -5, -8},
        {WhiteQueen12, "d4", 0, 8},
        {WhiteKing12, "g1", 50, -48},
        {WhiteKing12, "e1", 10, -24},
        {WhiteKing12, "e8", -70, -24},
        // Black is White mirrored and negated.
        {BlackKnight12, "a1", 135, 40},
        {BlackPawn12, "e5", -25, 0},
        {BlackKing12, "g8", -50, 48},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.piece12, c.square, Opening), c.opening) << c.piece12 << " " << c.square;
        EXPECT_EQ(at(c.piece12, c.square, Endgame), c.endgame) << c.piece12 << " " << c.square;
    }
    // Even indices are White's pieces and the next odd one is the same piece for Black. XOR with
    // 56 flips the rank and keeps the file, so White's knight on a8 (-135) pairs with Black's on
    // a1 (135).
    for (int piece12 = 0; piece12 < PieceNb; piece12 += 2)
        for (int sq = 0; sq < 64; ++sq)
            for (int stage = 0; stage < StageNb; ++stage)
                EXPECT_EQ(Pst[piece12 + 1][sq ^ 56][stage], -Pst[piece12][sq][stage]);
}

TEST_F(EnginePst, Weights) {
    pst_init_percent(0, 0, 0);
    for (int piece12 = 0; piece12 < PieceNb; ++piece12)
        for (int sq = 0; sq < 64; ++sq)
            for (int stage = 0; stage < StageNb; ++stage) EXPECT_EQ(Pst[piece12][sq][stage], 0);

    // Full values after the all-zero table show that each call starts from the base values, not
    // from the current entries. The first weight scales the knight: -135 * 4 = -540.
    pst_init_percent(400, 100, 100);
    EXPECT_EQ(at(WhiteKnight12, "a8", Opening), -540);
    EXPECT_EQ(at(WhitePawn12, "e4", Opening), 25);
    EXPECT_EQ(at(WhiteKing12, "g1", Opening), 50);   // king safety unchanged
    EXPECT_EQ(at(WhiteKing12, "g1", Endgame), -192); // the king's endgame follows activity

    pst_init_percent(100, 200, 50);
    // Rounding down would give -8 here; e4 below, 12.5 to 12, can't tell the two apart.
    EXPECT_EQ(at(WhitePawn12, "a2", Opening), -7); // -15 * 128 / 256 rounds toward zero
    EXPECT_EQ(at(WhitePawn12, "e4", Opening), 12);
    EXPECT_EQ(at(WhiteKing12, "g1", Opening), 100);
    EXPECT_EQ(at(WhiteKing12, "g1", Endgame), -48);
    EXPECT_EQ(at(WhiteKnight12, "a8", Opening), -135);
}

TEST_F(EnginePst, BoardSumsFollowTheTable) {
    board_t board;
    set(&board, StartFen);
    // Each man has a counterpart on the mirrored square with the negated value, so the sums
    // cancel.
    EXPECT_EQ(board.opening, 0);
    EXPECT_EQ(board.endgame, 0);
    set(&board, "4k3/8/8/8/4P3/8/8/4K1N1 w - - 0 1");
    // Black's entries are already negative for White's gain, so the king on e8 is added, not
    // subtracted. The literals 25 (pawn e4) and 10 (king e1) hold only at the default weights.
    EXPECT_EQ(board.opening,
              25 + 10 + at(WhiteKnight12, "g1", Opening) + at(BlackKing12, "e8", Opening));
    EXPECT_EQ(board.opening, board_opening(&board));
    EXPECT_EQ(board.endgame, board_endgame(&board));
}

} // namespace
} // namespace engine_test
