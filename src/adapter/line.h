// SPDX-License-Identifier: GPL-3.0-or-later
// A line of moves (a principal variation or any sequence) ended by the move 0.
#pragma once

#include "board.h"
#include "move.h"

namespace adapter {

// Room of the lines the UCI client keeps: 255 moves plus the end mark.
constexpr int LineSize = 256;

bool line_is_ok(const move_t line[]);
void line_clear(move_t line[]);
// Copies up to and including the end mark.
void line_copy(move_t dst[], const move_t src[]);
int line_length(const move_t line[]);
// The moves in SAN, separated by blanks, stopping at the first illegal move.
// False if size is below 1024 or the text does not fit.
bool line_to_san(const move_t line[], const board_t* board, char text[], int size);
// Reads blank-separated coordinate moves while each is legal; false if more
// than size - 1 moves would be stored. The line is always ended by 0.
bool line_from_can(move_t line[], const board_t* board, const char text[], int size);

} // namespace adapter
