// SPDX-License-Identifier: GPL-3.0-or-later
// Standard algebraic notation: writing a legal move, reading SAN and coordinate text.
#pragma once

#include "board.h"

namespace adapter {

// Room move_to_san needs.
constexpr int SanSize = 8;

// The move (legal on the board) in SAN; false if size is below SanSize.
bool move_to_san(int move, const board_t* board, char string[], int size);
// The move the text names, or 0; the result still has to pass move_is_legal.
int move_from_san(const char string[], const board_t* board);

} // namespace adapter
