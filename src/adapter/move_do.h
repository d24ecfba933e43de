// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a move on the adapter's board, with every field and the key kept up to date.
#pragma once

#include "board.h"

namespace adapter {

// Plays a legal move; nothing can be taken back (callers keep copies).
void move_do(board_t* board, int move);

} // namespace adapter
