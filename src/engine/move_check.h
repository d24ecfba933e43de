// SPDX-License-Identifier: GPL-3.0-or-later
// Checking moves: whether a move gives check, and the quiet checks for the quiescence search.
#pragma once

#include "board.h"
#include "list.h"

namespace engine {

// Pseudo-legal quiet moves that give check; the side to move must not be in check.
void gen_quiet_checks(list_t* list, board_t* board);
// The move gives check (the board is restored on return).
bool move_is_check(int move, board_t* board);

} // namespace engine
