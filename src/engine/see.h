// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation: the material a move wins or loses once every
// capture on its destination has been played out, without making any move.
#pragma once

#include "board.h"

namespace engine {

// Attacking men of one colour on one cell, ordered by piece code with the
// least valuable last (taken first); equal codes by file, then by rank from
// their own side, the lowest last. A side has at most 16 men, so 16 cells fit.
struct alist_t {
    int size;
    int square[16];
};

// The lists of both colours, by colour.
struct alists_t {
    alist_t alist[ColourNb];
};

// Balance of a pseudo-legal move for the side that plays it, in centipawns
// (negative when it loses material); not clipped at 0.
int see_move(int move, const board_t* board);

} // namespace engine
