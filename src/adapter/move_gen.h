// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legal move generation with castling that also works for Chess960.
#pragma once

#include "board.h"
#include "list.h"

namespace adapter {

// All pseudo-legal moves of the side to move.
void gen_moves(list_t* list, const board_t* board);
// gen_moves, then filter_legal.
void gen_legal_moves(list_t* list, const board_t* board);

} // namespace adapter
