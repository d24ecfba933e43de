// SPDX-License-Identifier: GPL-3.0-or-later
// The piece-square table, built once from small shape tables and three weights.
#include "pst.h"

#include <initializer_list>

#include "option.h"

namespace engine {

// Fills the table for both colours from one set of White shapes. pst_init reads the three options
// and hands them to pst_init_percent, which turns them into weights, builds a shape per piece
// type, scales it and stores it. Shapes must be complete before scaling, and scaled before
// storing, because store writes the final numbers for White and Black alike. A later call
// overwrites the whole table.
int16_t Pst[PieceNb][64][StageNb];

namespace {

constexpr int PawnFile[8] = {-3, -1, 0, +1, +1, 0, -1, -3};
constexpr int KnightLine[8] = {-4, -2, 0, +1, +1, 0, -2, -4};
constexpr int KnightRank[8] = {-2, -1, 0, +1, +2, +3, +2, +1};
constexpr int RookFile[8] = {-2, -1, 0, +1, +1, 0, -1, -2};
constexpr int KingFile[8] = {+3, +4, +2, 0, 0, +2, +4, +3};
constexpr int KingRank[8] = {+1, 0, -2, -3, -4, -5, -6, -7};

// Weights of the table alone (1/256 units); the evaluation keeps its own.
int PieceActivityWeight = 256;
int KingSafetyWeight = 256;
int PawnStructureWeight = 256;

// A percentage as a weight in 1/256 units.
int weight_of(int percent) {
    // Adding 50 rounds a non-negative percentage to the nearest unit: 100 gives 25650 / 100 = 256,
    // and 33 gives 8498 / 100 = 84.
    return (percent * 256 + 50) / 100;
}

constexpr int square64(int file, int rank) {
    return 8 * rank + file;
}

// White's entries of one piece type, before scaling.
struct shape_t {
    int value[64][StageNb];
};

void scale(shape_t* shape, int stage, int weight) {
    // Division truncates toward zero, so gains and penalties shrink alike: at weight 128, 15
    // becomes 7 and -15 becomes -7. Weight 256 changes nothing.
    for (auto& entry : shape->value) entry[stage] = entry[stage] * weight / 256;
}

void store(int type, const shape_t& shape) {
    const int white = 2 * type, black = 2 * type + 1;
    for (int sq = 0; sq < 64; ++sq) {
        for (int stage = 0; stage < StageNb; ++stage) {
            Pst[white][sq][stage] = static_cast<int16_t>(shape.value[sq][stage]);
            // Black's entry is White's on the mirrored square, negated: sums give White's view.
            Pst[black][sq ^ 56][stage] = static_cast<int16_t>(-shape.value[sq][stage]);
        }
    }
}

} // namespace

void pst_init_percent(int piece_activity, int king_safety, int pawn_structure) {
    PieceActivityWeight = weight_of(piece_activity);
    KingSafetyWeight = weight_of(king_safety);
    PawnStructureWeight = weight_of(pawn_structure);

    // The braces zero every entry, and stages not written below rely on it: pawns and rooks keep 0
    // in the endgame.
    shape_t pawn{}, knight{}, bishop{}, rook{}, queen{}, king{};
    for (int r = 0; r < 8; ++r) {
        for (int f = 0; f < 8; ++f) {
            auto& p = pawn.value[square64(f, r)];
            p[Opening] = 5 * PawnFile[f];

            auto& n = knight.value[square64(f, r)];
            n[Opening] = n[Endgame] = 5 * (KnightLine[f] + KnightLine[r]);
            // Only the opening rewards advancing: a knight on d5 gets 5 * (1 + 1) + 5 * 2 = 20,
            // against 10 in the endgame.
            n[Opening] += 5 * KnightRank[r];

            auto& b = bishop.value[square64(f, r)];
            b[Opening] = 2 * (PawnFile[f] + PawnFile[r]);
            b[Endgame] = 3 * (PawnFile[f] + PawnFile[r]);
            if (r == 0) b[Opening] -= 10;
            if (f == r || f + r == 7) b[Opening] += 4;

            rook.value[square64(f, r)][Opening] = 3 * RookFile[f];

            auto& q = queen.value[square64(f, r)];
            if (r == 0) q[Opening] = -5;
            q[Endgame] = 4 * (PawnFile[f] + PawnFile[r]);

            auto& k = king.value[square64(f, r)];
            // Favours a sheltered king: g1 scores 40 + 10 = 50, e1 only 0 + 10 = 10.
            k[Opening] = 10 * KingFile[f] + 10 * KingRank[r];
            k[Endgame] = 12 * (PawnFile[f] + PawnFile[r]);
        }
    }
    // Central pawns: d3/e3, d4/e4, d5/e5.
    for (int f : {3, 4}) {
        pawn.value[square64(f, 2)][Opening] += 10;
        pawn.value[square64(f, 3)][Opening] += 20;
        pawn.value[square64(f, 4)][Opening] += 10;
    }
    // A knight caught in the enemy corner.
    knight.value[square64(0, 7)][Opening] -= 100;
    knight.value[square64(7, 7)][Opening] -= 100;

    for (shape_t* shape : {&knight, &bishop, &rook, &queen}) {
        scale(shape, Opening, PieceActivityWeight);
        scale(shape, Endgame, PieceActivityWeight);
    }
    scale(&pawn, Opening, PawnStructureWeight);
    scale(&pawn, Endgame, PawnStructureWeight);
    scale(&king, Opening, KingSafetyWeight);
    // The king's endgame entries reward central squares, so they follow piece activity; king
    // safety scales only its opening entries.
    scale(&king, Endgame, PieceActivityWeight);

    store(PawnType, pawn);
    store(KnightType, knight);
    store(BishopType, bishop);
    store(RookType, rook);
    store(QueenType, queen);
    store(KingType, king);
}

void pst_init() {
    pst_init_percent(option_get_int("Piece Activity"), option_get_int("King Safety"),
                     option_get_int("Pawn Structure"));
}

} // namespace engine
