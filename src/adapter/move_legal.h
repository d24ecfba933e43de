// SPDX-License-Identifier: GPL-3.0-or-later
// Legality tests on top of the pseudo-legal generator.
#pragma once

#include "board.h"
#include "list.h"

namespace adapter {

// Removes, keeping the order, every move that leaves the mover's king attacked.
void filter_legal(list_t* list, const board_t* board);
// After the move the mover's king is not attacked.
bool pseudo_is_legal(int move, const board_t* board);
// Any 16-bit number: true only for a legal move of this position.
bool move_is_legal(int move, const board_t* board);
// The side to move has a legal move.
bool board_can_play(const board_t* board);
// In check and no legal move.
bool board_is_mate(const board_t* board);
// Not in check and no legal move.
bool board_is_stalemate(const board_t* board);
// Number of legal moves.
int board_mobility(const board_t* board);

} // namespace adapter
