// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: hands the search one legal move at a time in stages (table
// move, good captures, killers, quiet moves by history, bad captures), and keeps
// the killer and history tables the search feeds back into.
#pragma once

#include <cstdint>

#include "attack.h"
#include "board.h"
#include "list.h"

namespace engine {

constexpr int KillerNb = 2;
constexpr int HistorySize = 12 * 64;
constexpr int KillerHeightNb = 256;

// The move-ordering memory of one search thread: the killer moves of each
// height and the history scores of each (piece, destination).
struct history_t {
    uint16_t killer[KillerHeightNb][KillerNb];
    uint16_t history[HistorySize];
    uint16_t hist_hit[HistorySize]; // cut-offs by a quiet move of that index
    uint16_t hist_tot[HistorySize]; // searches of it at nodes that cut off
};

// The orderer's state for one node.
struct sort_t {
    int depth;
    int height;
    int trans_move;
    int killer_1;
    int killer_2;
    int stage_index; // next position in the stage program
    int stage;       // stage whose list is being handed out
    int next_index;  // next position in list
    int value;       // history ratio of the quiet move handed out, 16384 for others
    board_t* board;
    const attack_t* attack;
    const history_t* history;
    list_t list;
    list_t bad_captures;
};

constexpr int HistoryMax = 16384;

// Resets killers and history; once per search.
void sort_clear(history_t* history);
// Sets up a node of the full search.
void sort_init(sort_t* sort, const history_t* history, board_t* board, const attack_t* attack,
               int depth, int height, int trans_move);
// Next legal move, or 0 when none is left.
int sort_next(sort_t* sort);
// Sets up a node of the quiescence search.
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool with_checks);
// Next quiescence move, or 0.
int sort_next_qs(sort_t* sort);

// Ordering values for a whole list (evasions and the root list).
void note_moves(list_t* list, const history_t* history, const board_t* board, int height,
                int trans_move);
// Feedback from the search: the best move of a node, and quiet moves at cut-offs.
void good_move(history_t* history, int move, const board_t* board, int depth, int height);
void history_good(history_t* history, int move, const board_t* board);
void history_bad(history_t* history, int move, const board_t* board);

// True for captures expected not to lose material.
bool capture_is_good(int move, const board_t* board);

// For tests: a history entry.
int sort_history(const history_t* history, int move, const board_t* board);

} // namespace engine
