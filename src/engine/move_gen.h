// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legal move generation in partitions (captures and promotions, quiet
// moves, all), and the legal move list.
#pragma once

#include "board.h"
#include "list.h"

namespace engine {

// All pseudo-legal moves of the side to move.
void gen_moves(list_t* list, const board_t* board);
// Captures, every promotion and en-passant captures.
void gen_captures(list_t* list, const board_t* board);
// Non-capturing, non-promoting moves and castling.
void gen_quiet_moves(list_t* list, const board_t* board);
// The legal moves (evasions when in check).
void gen_legal_moves(list_t* list, board_t* board);

// One pawn move, or four promotions (queen, knight, rook, bishop) onto rank 1 or 8.
void add_pawn_move(list_t* list, int from, int to);
void add_en_passant_captures(list_t* list, const board_t* board);
// Castling whose path is empty and whose passed cell is not attacked.
void add_castle_moves(list_t* list, const board_t* board);

} // namespace engine
