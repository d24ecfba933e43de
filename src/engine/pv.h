// SPDX-License-Identifier: GPL-3.0-or-later
// Principal variations: arrays of moves ended by MoveNone.
#pragma once

#include <cstdint>

#include "move.h"

namespace engine {

// A line holds at most PvMoves moves; arrays need PvSize slots (terminator included).
constexpr int PvMoves = 256;
constexpr int PvSize = PvMoves + 1;

inline void pv_clear(uint16_t pv[]) {
    pv[0] = MoveNone;
}
int pv_length(const uint16_t pv[]);
// Copies up to and including the terminator (at most PvMoves moves).
void pv_copy(uint16_t dst[], const uint16_t src[]);
// dst = move followed by src (cut to PvMoves moves).
void pv_cat(uint16_t dst[], const uint16_t src[], int move);
// Moves in coordinate text separated by blanks; false if size < 512. Stops
// before a move that would not fit.
bool pv_to_string(const uint16_t pv[], char out[], int size);

} // namespace engine
