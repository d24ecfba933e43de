// SPDX-License-Identifier: GPL-3.0-or-later
// Material records: endgame kinds, flags, scale factors, phase and balance.
#include <cstring>

#include <gtest/gtest.h>

#include "eval_setup.h"

using namespace engine;

namespace {

struct MaterialCase {
    const char* fen;
    int kind, flags, colour_white, colour_black, scale_white, scale_black, phase, opening, endgame;
};

const MaterialCase MaterialCases[] = {
    // Full material: only the king-danger bit, no scaling, opening phase.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MatNone, 0, 8, 8, 16, 16, 0, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", MatKK, MatFlagDraw, 0, 0, 2, 2, 256, 0, 0},
    {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", MatNone, 0, 0, 0, 0, 2, 235, 650, 650},
    {"4k3/4p3/8/8/8/8/8/1NN1K3 w - - 0 1", MatNone, 0, 0, 3, 1, 8, 235, 570, 560},
    // Bishop pair against a knight: the pair bonus, and half the advantage kept.
    {"2n1k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", MatNone, 0, 0, 0, 8, 0, 224, 375, 375},
    {"4k3/r7/8/8/8/8/4P3/R3K3 w - - 0 1", MatKRPKR, 0, 0, 0, 16, 2, 213, 80, 90},
    {"4k3/R7/8/8/8/8/4p3/r3K3 w - - 0 1", MatKRKRP, 0, 0, 0, 2, 16, 213, -80, -90},
    {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", MatKQKQ, 0, 0, 0, 0, 0, 171, 0, 0},
    {"4k3/8/8/8/8/8/8/r3K2R w - - 0 1", MatKRKR, 0, 0, 0, 0, 0, 213, 0, 0},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", MatKPK, MatFlagDraw, 1, 0, 16, 2, 256, 80, 90},
    {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", MatKKP, MatFlagDraw, 0, 1, 2, 16, 256, -80, -90},
    {"4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1", MatKBPK, MatFlagDraw, 1, 0, 16, 2, 245, 405, 415},
    {"2b1k3/4p3/8/8/8/8/8/4K3 w - - 0 1", MatKKBP, MatFlagDraw, 0, 1, 2, 16, 245, -405, -415},
    {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", MatKBKB, MatFlagDraw | MatFlagSingleBishops, 0, 0, 0, 0,
     235, 0, 0},
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", MatKBK, MatFlagDraw, 0, 0, 0, 2, 245, 325, 325},
    {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", MatKNK, MatFlagDraw, 0, 0, 0, 2, 245, 325, 325},
    {"1n2k3/8/8/8/8/8/8/4K3 w - - 0 1", MatKKN, MatFlagDraw, 0, 0, 2, 0, 245, -325, -325},
    {"2b1k3/8/8/8/8/8/8/4K3 w - - 0 1", MatKKB, MatFlagDraw, 0, 0, 2, 0, 245, -325, -325},
    {"1n2k3/8/8/8/8/8/8/4KN2 w - - 0 1", MatKNKN, 0, 0, 0, 0, 0, 235, 0, 0},
    // A lone piece or pawn each: the small endgames.
    {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", MatKQKP, 0, 0, 3, 16, 16, 213, 920, 910},
    {"3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1", MatKPKQ, 0, 3, 0, 16, 16, 213, -920, -910},
    {"4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", MatKRKP, 0, 0, 3, 16, 8, 235, 420, 410},
    {"r3k3/8/8/8/8/8/4P3/4K3 w - - 0 1", MatKPKR, 0, 3, 0, 8, 16, 235, -420, -410},
    {"4k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", MatKBKP, 0, 0, 3, 0, 8, 245, 245, 235},
    {"2b1k3/8/8/8/8/8/4P3/4K3 w - - 0 1", MatKPKB, 0, 3, 0, 8, 0, 245, -245, -235},
    {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", MatKNKP, 0, 0, 3, 0, 8, 245, 245, 235},
    {"1n2k3/8/8/8/8/8/4P3/4K3 w - - 0 1", MatKPKN, 0, 3, 0, 8, 0, 245, -245, -235},
    {"4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", MatKNPK, 0, 0, 0, 16, 2, 245, 405, 415},
    {"1n2k3/4p3/8/8/8/8/8/4K3 w - - 0 1", MatKKNP, 0, 0, 0, 2, 16, 245, -405, -415},
    // Single bishops each with pawns within two: the opposite-bishop flag.
    {"2b1k3/3pp3/8/8/8/8/2PPPP2/2B1K3 w - - 0 1", MatNone, MatFlagSingleBishops, 3, 3, 16, 16, 235,
     160, 180},
    {"2b1k3/4p3/8/8/8/8/2PPPP2/2B1K3 w - - 0 1", MatNone, 0, 3, 3, 16, 4, 235, 240, 270},
    // A pawn against a rook that can be given for it.
    {"4k3/8/8/8/8/8/4P3/r3KB2 w - - 0 1", MatNone, 0, 3, 0, 4, 2, 224, -95, -85},
    {"4k3/8/8/8/8/8/4P3/1b2KB2 w - - 0 1", MatKBPKB, MatFlagSingleBishops, 3, 0, 4, 0, 235, 80, 90},
    {"4k3/4p3/8/8/8/8/8/1b2KB2 w - - 0 1", MatKBKBP, MatFlagSingleBishops, 0, 3, 0, 4, 235, -80,
     -90},
    // Knight and pawn against a piece: the knight-pawn bit.
    {"1n2k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", MatNone, 0, 4, 0, 4, 0, 235, 80, 90},
    // Two knights cannot win, even against a side that has more than pawns.
    {"4k3/4p3/8/8/8/8/8/1NNbK3 w - - 0 1", MatNone, 0, 0, 3, 0, 4, 224, 245, 235},
    // Two knights and a pawn against a minor that can be given for the pawn.
    {"1n2k3/8/8/8/8/8/4P3/1NN1K3 w - - 0 1", MatNone, 0, 0, 0, 4, 0, 224, 405, 415},
    // Heavy pieces on both sides: enough major material wins whatever the count.
    {"1n2kq2/7r/8/8/8/8/4P3/3QK2R w - - 0 1", MatNone, 0, 8, 8, 16, 16, 117, -245, -235},
    // A queen counts as two majors: it beats a rook, two rooks only hold it.
    {"4k3/8/8/8/8/8/8/3QK2r w - - 0 1", MatNone, 0, 0, 0, 16, 2, 192, 500, 500},
    {"3qk3/8/8/8/8/8/8/R3K2R w - - 0 1", MatNone, 0, 0, 0, 2, 2, 171, 0, 0},
    // A queen and a pawn: none of the pawn-and-bishop flags.
    {"1k6/8/8/P7/8/8/8/2Q1K3 w - - 0 1", MatNone, 0, 0, 0, 16, 2, 213, 1080, 1090},
    // Two minors against a king or a minor are no small endgame either.
    {"2bnk3/8/8/8/8/8/8/4K3 w - - 0 1", MatNone, 0, 0, 0, 2, 16, 235, -650, -650},
    {"2b1k3/8/8/8/8/8/8/2BNK3 w - - 0 1", MatNone, 0, 0, 0, 2, 0, 224, 325, 325},
    // Rook against rook and knight is no small endgame.
    {"1n2k3/r7/8/8/8/8/8/R3K3 w - - 0 1", MatNone, 0, 0, 0, 2, 2, 203, -325, -325},
    // Queens and other pieces: king danger for the side facing them.
    {"4k3/8/8/8/8/8/8/2BQK3 w - - 0 1", MatNone, 0, 0, 8, 16, 2, 203, 1325, 1325},
    // Promoted queens push the phase count below 0.
    {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", MatNone, 0, 8, 8, 16, 16, 0, 0, 0},
};

} // namespace

TEST(EngineMaterial, RecordsOfMaterialConfigurations) {
    for (const MaterialCase& c : MaterialCases) {
        SCOPED_TRACE(c.fen);
        const board_t b = eval_test::board(c.fen);
        material_info_t info;
        material_get_info(&info, &b);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.colour_flags[White], c.colour_white);
        EXPECT_EQ(info.colour_flags[Black], c.colour_black);
        EXPECT_EQ(info.scale[White], c.scale_white);
        EXPECT_EQ(info.scale[Black], c.scale_black);
        EXPECT_EQ(info.phase, c.phase);
        EXPECT_EQ(info.opening, c.opening);
        EXPECT_EQ(info.endgame, c.endgame);
    }
}

TEST(EngineMaterial, CachedRecordsSurviveOtherConfigurations) {
    // Fill the cache with every configuration above, then ask again: each
    // answer must be the record computed the first time, lock included.
    material_info_t first[sizeof MaterialCases / sizeof MaterialCases[0]];
    int i = 0;
    for (const MaterialCase& c : MaterialCases) {
        const board_t b = eval_test::board(c.fen);
        material_get_info(&first[i++], &b);
        EXPECT_EQ(first[i - 1].lock, static_cast<uint32_t>(b.material_key >> 32));
    }
    i = 0;
    for (const MaterialCase& c : MaterialCases) {
        SCOPED_TRACE(c.fen);
        const board_t b = eval_test::board(c.fen);
        material_info_t again;
        material_get_info(&again, &b);
        EXPECT_EQ(std::memcmp(&again, &first[i++], sizeof again), 0);
    }
}

TEST(EngineMaterial, LopsidedBalanceSaturatesAtFourTimesWeight) {
    // Nine queens and every other piece against a bare king is 11350 centipawns;
    // at "Material" 400 that is 45400, more than 16 bits hold.
    const char* fen = "k7/8/8/8/8/1QQQQ3/1RQQQQ1R/1NBQKBN1 w - - 0 1";
    {
        eval_test::OptionScope heavy("Material", "400", material_init);
        const board_t b = eval_test::board(fen);
        material_info_t info;
        material_get_info(&info, &b);
        EXPECT_EQ(info.opening, 32767);
        EXPECT_EQ(info.endgame, 32767);
        // The clamped evaluation keeps the sign for both sides to move.
        EXPECT_EQ(eval(&b), ValueMateLimit);
        const board_t black = eval_test::board("k7/8/8/8/8/1QQQQ3/1RQQQQ1R/1NBQKBN1 b - - 0 1");
        EXPECT_EQ(eval(&black), -ValueMateLimit);
    }
    // Back at the default weight the cache holds no record of the heavy weight.
    const board_t b = eval_test::board(fen);
    material_info_t info;
    material_get_info(&info, &b);
    EXPECT_EQ(info.opening, 11350);
}

TEST(EngineMaterial, WeightScalesTheBalance) {
    eval_test::OptionScope half("Material", "50", material_init);
    const board_t b = eval_test::board("4k3/8/8/8/8/8/8/2BQK3 w - - 0 1");
    material_info_t info;
    material_get_info(&info, &b);
    // (50 * 256 + 50) / 100 = 128: half of 1325, truncated.
    EXPECT_EQ(info.opening, 662);
}
