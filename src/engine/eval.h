// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation: material and pawn records, piece-square sums, piece
// activity, king safety, passed pawns and a few trapped-piece patterns, blended
// by game phase and scaled down where the material cannot win.
#pragma once

#include "board.h"
#include "material.h"
#include "pawn.h"

namespace engine {

// Reads "Piece Activity", "King Safety" and "Passed Pawns"; once, after pst_init().
void eval_init();

// The evaluation caches of one search thread.
struct eval_cache_t {
    pawn_table_t pawn;
    material_table_t material;
};

// Score in centipawns from the side to move's view, within -29744..29744; 0 is a draw.
// Without caches the records are computed afresh.
int eval(const board_t* board, eval_cache_t* cache = nullptr);

// The groups of terms that eval() adds up, exposed for tests and the bench tool.
// Each returns White-minus-Black opening and endgame values, already weighted.
void eval_piece(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                int* opening, int* endgame);
void eval_king(const board_t* board, const material_info_t* mat, int* opening);
void eval_passer(const board_t* board, const pawn_info_t* pawn, int* opening, int* endgame);
void eval_pattern(const board_t* board, int* opening, int* endgame);
// Lowers scale[White] / scale[Black] (sixteenths) where the material is drawish.
void eval_draw(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
               int scale[ColourNb]);
// Pawn-shelter and pawn-storm penalty for a king of `colour` standing on `square`.
int shelter_square(const board_t* board, int square, int colour);

} // namespace engine
