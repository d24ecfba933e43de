// SPDX-License-Identifier: GPL-3.0-or-later
// Certain draws with at most four men.
#include <gtest/gtest.h>

#include "engine/recog.h"
#include "eval_setup.h"

using namespace engine;

namespace {

struct RecogCase {
    const char* fen;
    bool draw;
    const char* what;
};

const RecogCase RecogCases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, "bare kings"},
    {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true, "lone knight"},
    {"2b1k3/8/8/8/8/8/8/4K3 b - - 0 1", true, "lone bishop"},
    {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true, "bishops on the same colour"},
    {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false, "bishops on opposite colours"},
    {"1n2k3/8/8/8/8/8/8/4KN2 w - - 0 1", false, "two knights are not a sure draw"},
    {"4kb2/8/8/8/8/8/8/2BBK3 w - - 0 1", false, "five men"},
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false, "rook"},
    // King and pawn against king.
    {"8/4k3/4P3/8/8/8/8/4K3 w - - 0 1", true, "defender in front of a sixth-rank pawn"},
    {"8/4k3/4P3/8/8/8/8/4K3 b - - 0 1", true, "same, defender to move"},
    {"8/2k5/K7/P7/8/8/8/8 w - - 0 1", true, "rook pawn, king shut in on the a-file"},
    {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", true, "defender holds the opposition"},
    {"8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", false, "defender to move loses the opposition"},
    {"8/8/8/3p4/3k4/8/3K4/8 b - - 0 1", true, "black pawn, white holds the opposition"},
    {"8/8/8/3p4/3k4/8/3K4/8 w - - 0 1", false, "black pawn, white to move"},
    {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", false, "king in front of its pawn"},
    {"4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", true, "seventh rank, attacker to move"},
    {"4k3/4P3/3K4/8/8/8/8/8 b - - 0 1", false, "seventh rank, defender to move"},
    {"3k4/3P4/2K5/8/8/8/8/8 w - - 0 1", true, "seventh rank, king on the other side"},
    {"3k4/3P4/2K5/8/8/8/8/8 b - - 0 1", false, "same, defender to move"},
    {"8/2k5/8/PK6/8/8/8/8 w - - 0 1", false, "a-pawn, its king off the a-file"},
    {"7k/8/8/8/8/8/7P/K7 w - - 0 1", true, "h-pawn, defender in the corner"},
    {"8/1k6/8/8/P7/8/8/7K w - - 0 1", true, "a-pawn, defender beside the corner"},
    // King beside its pawn, the defender two squares in front of the king.
    {"8/8/4k3/8/3PK3/8/8/8 w - - 0 1", true, "opposition held, attacker to move"},
    {"8/8/4k3/8/3PK3/8/8/8 b - - 0 1", false, "opposition lost, defender to move"},
    // Bishop and rook pawn with the promotion square of the wrong colour.
    {"1k6/8/8/P7/8/8/8/2B1K3 w - - 0 1", true, "wrong bishop"},
    {"1k6/8/8/P7/8/8/8/3BK3 w - - 0 1", false, "right bishop"},
    {"4k3/8/8/8/7p/b7/8/6K1 b - - 0 1", true, "black's wrong bishop"},
    {"4k3/8/8/8/7p/1b6/8/6K1 b - - 0 1", false, "black's right bishop"},
    {"4k3/8/8/8/7p/b7/8/3K4 b - - 0 1", false, "defender far from the corner"},
};

} // namespace

TEST(EngineRecog, SureDraws) {
    for (const RecogCase& c : RecogCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        const board_t b = eval_test::board(c.fen);
        EXPECT_EQ(recog_draw(&b), c.draw);
    }
}

TEST(EngineRecog, KingAndPawnRulesInNormalForm) {
    eval_test::setup();
    // Defender two squares in front of a sixth-rank pawn.
    EXPECT_TRUE(kpk_draw(D6, B1, D8, 1));
    EXPECT_TRUE(kpk_draw(D6, B1, D8, 0));
    EXPECT_FALSE(kpk_draw(D6, C6, D8, 0));
    EXPECT_TRUE(kpk_draw(D6, C6, D8, 1));
    // Fifth rank: always held from two squares in front.
    EXPECT_TRUE(kpk_draw(D5, C5, D7, 0));
    // Rook pawn on its second rank counts as the third.
    EXPECT_TRUE(kpk_draw(A2, A3, C4, 0));
    EXPECT_FALSE(kpk_draw(A2, A3, C3, 0));
}
