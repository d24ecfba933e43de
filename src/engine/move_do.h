// SPDX-License-Identifier: GPL-3.0-or-later
// Making and unmaking moves and null moves, with every derived field of the
// board (lists, pawn bits, sums, keys, key stack) updated incrementally.
#pragma once

#include <cstdint>

#include "board.h"

namespace engine {

// What move_undo cannot recompute; lives on the caller's stack.
struct undo_t {
    bool capture;
    int capture_square; // differs from the destination for en passant
    int capture_piece;
    int capture_index;
    int pawn_index; // list index of a promoting pawn
    int turn;
    int castle_flags;
    int ep_square;
    int halfmove_clock;
    int recapture_square;
    int opening;
    int endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
};

// Built by move_do_init(): castling rights kept by a move from or to each cell.
extern int CastleMask[SquareNb];

void move_do_init();
// Plays a valid move of the side to move.
void move_do(board_t* board, int move, undo_t* undo);
// Restores the board exactly as before move_do(board, move, undo).
void move_undo(board_t* board, int move, const undo_t* undo);
void move_do_null(board_t* board, undo_t* undo);
void move_undo_null(board_t* board, const undo_t* undo);

} // namespace engine
