// SPDX-License-Identifier: GPL-3.0-or-later
// Search driver: the request, control, answer and progress records of a search,
// iterative deepening with time control, the periodic input check and "info" lines.
#pragma once

#include <cstdint>

#include "board.h"
#include "list.h"
#include "pv.h"
#include "util.h"

namespace engine {

constexpr int DepthMax = 64;

// The request, filled by "position" and "go".
struct search_input_t {
    board_t board;
    list_t list; // legal root moves, computed by search()
    bool infinite;
    bool depth_is_limited;
    int depth_limit;
    bool time_is_limited;
    double time_soft_limit; // seconds
    double time_hard_limit; // seconds
    bool node_is_limited;   // "go nodes": end once node_limit nodes are searched
    long long node_limit;
    int node_min_depth; // the node limit holds once this many iterations are complete
};

// The control of a running search. Leaving the search early is done by throwing
// search_abort_t from search_check, caught in search().
struct search_info_t {
    bool can_stop; // an iteration has completed
    bool stop;     // "stop" has arrived
    int check_countdown;
    int check_interval;
    double last_info_time;
};

// Thrown by search_check to abandon every open node at once.
struct search_abort_t {};

// The answer.
struct search_best_t {
    int move;
    int value;
    int bound; // 1 upper, 2 lower, 3 exact
    int depth;
    uint16_t pv[PvSize];
};

// The state of the current iteration.
struct search_root_t {
    list_t list;
    int depth;
    int move;
    int move_index;
    int move_count;
    int last_value;
    bool score_drop;
    bool score_drop_last;
    bool best_changed;
    bool easy;
    bool stop_wanted;
};

// The working board and the statistics.
struct search_current_t {
    board_t board;
    my_timer_t timer;
    int max_ply;
    int64_t node_count;
    double time;
    double speed;
    double cpu;
};

// The lines of the best root moves at the end of the last completed iteration, kept
// when more than one is wanted (the MultiPV option, or a playing level that chooses
// among them). Ordered by score, best first; each value is exact.
struct search_lines_t {
    int wanted; // lines to keep: 1 is the single best line of SearchBest alone
    int count;  // lines kept: at most wanted, and at most the number of root moves
    int depth;  // the iteration they come from
    uint16_t move[ListSize];
    int value[ListSize];
    uint16_t pv[ListSize][PvSize];
};

constexpr int SearchUpper = 1;
constexpr int SearchLower = 2;
constexpr int SearchExact = 3;

extern search_input_t SearchInput;
extern search_info_t SearchInfo;
extern search_best_t SearchBest;
extern search_root_t SearchRoot;
extern search_current_t SearchCurrent;
extern search_lines_t SearchLines;

// Resets the request's limits, the control, the answer and the statistics.
void search_clear();
// Runs the search described by SearchInput; the result is left in SearchBest.
// With no legal move at the root SearchBest.move stays 0.
void search();
// The bookkeeping and the stop rules at the end of an iteration of this depth,
// read against SearchCurrent.time (brought up to date by the caller).
void search_end_iteration(int depth);
// The periodic check: reports, polls the input and may abandon the search.
void search_check();
// Nodes until the next periodic check after one at this time and node count:
// the full interval, or fewer when at the speed so far the hard time limit
// would be passed before it (never fewer than a tenth of the interval).
int search_check_nodes(double time, double hard_limit, long long nodes);
// Called before each root move.
void search_update_root();
// Called for each new best line; sends its "info" line.
void search_update_best();
// Sends one "info ... multipv K ..." line for each line of SearchLines.
void search_update_lines();
// Brings time, speed and cpu up to date.
void search_update_current();

} // namespace engine
