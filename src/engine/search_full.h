// SPDX-License-Identifier: GPL-3.0-or-later
// Full-width search: principal-variation alpha-beta with a transposition table,
// null move with verification, internal deepening, history reduction and
// extensions, over a quiescence search of captures and checks.
#pragma once

#include <cstdint>

#include "board.h"
#include "list.h"

namespace engine {

constexpr int NodeAll = -1;
constexpr int NodePV = 0;
constexpr int NodeCut = +1;

constexpr int ValueNone = -32767;

// Reads the search options and orders the root list.
void search_full_init(list_t* list, board_t* board);
// Searches every root move to depth and reports best lines through SearchBest;
// re-sorts the list by score. Returns the root score.
int search_full_root(list_t* list, board_t* board, int depth, bool full_window);

// The tree search; height is the distance from the root.
int full_search(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type);
// Quiescence; depth is 0 at entry and falls by one a ply.
int full_quiescence(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[]);
// Depth of the child after move (extensions applied).
int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv);

} // namespace engine
