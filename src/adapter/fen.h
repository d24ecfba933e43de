// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing positions in Forsyth-Edwards Notation, Chess960-aware.
#pragma once

#include "board.h"

namespace adapter {

// Room board_to_fen needs for any position.
constexpr int FenSize = 92;

// Reads the FEN; a malformed or impossible position is fatal. Returns true.
bool board_from_fen(board_t* board, const char fen[]);
// The same for text from a file: false for a malformed or impossible position.
bool board_try_fen(board_t* board, const char fen[]);
// The six fields; false if size is below FenSize.
bool board_to_fen(const board_t* board, char fen[], int size);

} // namespace adapter
