// SPDX-License-Identifier: GPL-3.0-or-later
// Full-width search: principal-variation alpha-beta with a transposition table,
// null move with verification, internal deepening, history reduction and
// extensions, over a quiescence search of captures and checks.
#pragma once

#include <cstdint>

#include "board.h"
#include "list.h"
#include "search.h"

namespace engine {

constexpr int NodeAll = -1;
constexpr int NodePV = 0;
constexpr int NodeCut = +1;

constexpr int ValueNone = -32767;

// Reads the search options and orders the thread's root list for its board.
// The main thread calls it once per search, before the helpers start.
void search_full_init(search_thread_t* thread);
// Searches every move of the thread's root list to depth on its board and records
// best lines in its best (reported by the main thread); re-sorts the list by score.
// Returns the root score.
int search_full_root(search_thread_t* thread, int depth, bool full_window);

// The tree search on the thread's board; height is the distance from the root.
int full_search(search_thread_t* thread, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type);
// Quiescence; depth is 0 at entry and falls by one a ply.
int full_quiescence(search_thread_t* thread, int alpha, int beta, int depth, int height,
                    uint16_t pv[]);
// Depth of the child after move (extensions applied).
int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv);

} // namespace engine
