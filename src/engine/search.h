// SPDX-License-Identifier: GPL-3.0-or-later
// Search driver: the request and control shared by the search threads, the
// record each thread owns, iterative deepening with time control, the periodic
// input check and "info" lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "board.h"
#include "eval.h"
#include "list.h"
#include "pv.h"
#include "sort.h"
#include "util.h"

namespace engine {

constexpr int DepthMax = 64;

// The request, filled by "position" and "go"; the helper threads only read it.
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
    int lines;          // root lines searched exactly: MultiPV, or more for a level
};

// The control of a running search, kept by the main thread. Leaving the search
// early is done by throwing search_abort_t from search_check, caught at the
// thread's top.
struct search_info_t {
    bool can_stop;          // an iteration has completed
    std::atomic<bool> stop; // "stop" has arrived
    double last_info_time;
};

// Thrown by search_check to abandon every open node of a thread at once.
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

// The lines of the best root moves at the end of a thread's last complete iteration,
// kept when more than one is wanted (the MultiPV option, or a playing level that
// chooses among them). Ordered by score, best first; each value is exact.
struct search_lines_t {
    int count; // at most SearchInput.lines, and at most the number of root moves
    int depth; // the iteration they come from
    uint16_t move[ListSize];
    int value[ListSize];
    uint16_t pv[ListSize][PvSize];
    // The running iteration's line of each root move that scored above the window,
    // by the move's place in the root list.
    uint16_t root_move[ListSize];
    uint16_t root_pv[ListSize][PvSize];
};

// The working board and the statistics. node_count and trans_used are read by
// the main thread while their owner counts them.
struct search_current_t {
    board_t board;
    my_timer_t timer;
    int max_ply;
    std::atomic<int64_t> node_count; // this thread's nodes
    std::atomic<int64_t> trans_used; // table entries it claimed under this search's date
    std::atomic<int64_t> tb_hits;    // positions it found in the tablebases
    int64_t total_nodes;             // the nodes of every thread, as of the last update
    double time;
    double speed; // total_nodes per second
    double cpu;
};

// Everything one search thread writes. Thread 0, the main thread, is the
// engine thread itself; it alone keeps the clock, reads the input and answers.
struct search_thread_t {
    int id;
    search_root_t root;
    search_best_t best;
    search_current_t current;
    int check_countdown; // nodes left before the next search_check
    int check_interval;
    int depth_done; // the last iteration searched to its end
    search_lines_t lines;
    history_t history;
    eval_cache_t eval;
};

constexpr int SearchUpper = 1;
constexpr int SearchLower = 2;
constexpr int SearchExact = 3;

extern search_input_t SearchInput;
extern search_info_t SearchInfo;

// Resets the request's limits, the control, and the main thread's answer and statistics.
void search_clear();
// Runs the search described by SearchInput on every thread of the pool; the
// result is left in the main thread's best. With no legal move at the root its
// move stays 0.
void search();
// The main thread's bookkeeping and stop rules at the end of an iteration of this
// depth, read against its current.time (brought up to date by the caller).
void search_end_iteration(int depth);
// Called every check_interval nodes of a thread. The main thread reports, polls
// the input and may abandon the search; a helper leaves when the main thread is done.
void search_check(search_thread_t* thread);
// Nodes until the next periodic check after one at this time and node count:
// the full interval, or fewer when at the speed so far the hard time limit
// would be passed before it (never fewer than a tenth of the interval).
int search_check_nodes(double time, double hard_limit, long long nodes);
// Called before each root move; the main thread reports it after the first second.
void search_update_root(search_thread_t* thread);
// Called for each new best line; the main thread sends its "info" line.
void search_update_best(search_thread_t* thread);
// The main thread sends one "info ... multipv K ..." line for each of its lines.
void search_update_lines(search_thread_t* thread);
// Brings the main thread's time, node total, speed and cpu up to date.
void search_update_current();

} // namespace engine
