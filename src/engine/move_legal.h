// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legality of a move from elsewhere (hash table, killers) and legality of
// a pseudo-legal move.
#pragma once

#include "board.h"

namespace engine {

// A pseudo-legal move of the side to move in this position.
bool move_is_pseudo(int move, board_t* board);
// The same, for quiet moves only (normal moves to an empty cell, castling).
bool quiet_is_pseudo(int move, board_t* board);
// A pseudo-legal move that does not leave the mover's king attacked.
bool pseudo_is_legal(int move, board_t* board);

} // namespace engine
