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
    list_t list;
    list_t bad_captures;
};

constexpr int HistoryMax = 16384;

// Resets killers and history; builds the stage programs. Once per search.
void sort_init();
// Sets up a node of the full search.
void sort_init(sort_t* sort, board_t* board, const attack_t* attack, int depth, int height,
               int trans_move);
// Next legal move, or 0 when none is left.
int sort_next(sort_t* sort);
// Sets up a node of the quiescence search.
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool with_checks);
// Next quiescence move, or 0.
int sort_next_qs(sort_t* sort);

// Ordering values for a whole list (evasions and the root list).
void note_moves(list_t* list, const board_t* board, int height, int trans_move);
// Feedback from the search: the best move of a node, and quiet moves at cut-offs.
void good_move(int move, const board_t* board, int depth, int height);
void history_good(int move, const board_t* board);
void history_bad(int move, const board_t* board);

// True for captures expected not to lose material.
bool capture_is_good(int move, const board_t* board);

// For tests: the killer pair of a height and a history entry.
int sort_killer(int height, int slot);
int sort_history(int move, const board_t* board);

} // namespace engine
