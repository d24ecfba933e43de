// SPDX-License-Identifier: GPL-3.0-or-later
// Search driver and time control.
#include "search.h"

#include <algorithm>
#include <cstdio>

#include "book.h"
#include "level.h"
#include "move.h"
#include "move_gen.h"
#include "option.h"
#include "pool.h"
#include "posix.h"
#include "protocol.h"
#include "pv.h"
#include "search_full.h"
#include "sort.h"
#include "syzygy.h"
#include "trans.h"
#include "value.h"

namespace engine {

search_input_t SearchInput;
search_info_t SearchInfo;

static constexpr int CheckInterval = 10000;
// A helper only looks whether the main thread is done: often, as it costs nothing.
static constexpr int HelperCheckInterval = 1024;
static constexpr int CheckIntervalMin = CheckInterval / 10;
// With a single legal move there is nothing to choose: a short search finds the
// ponder move and the score, even under "go infinite".
static constexpr int SingleMoveDepth = 4;
static constexpr int EasyMargin = 150;
static constexpr int DropMargin = 50;

// A thread's answer, iteration state and statistics, as before its first search.
static void search_thread_clear(search_thread_t* thread) {
    search_best_t& best = thread->best;
    best.move = MoveNone;
    best.value = 0;
    best.bound = 0;
    best.depth = 0;
    for (uint16_t& move : best.pv) move = MoveNone;

    search_root_t& root = thread->root;
    root.depth = 0;
    root.move = MoveNone;
    root.move_index = 0;
    root.move_count = 0;
    root.last_value = 0;
    root.score_drop = false;
    root.score_drop_last = false;
    root.best_changed = false;
    root.easy = false;
    root.stop_wanted = false;

    search_current_t& current = thread->current;
    current.max_ply = 0;
    current.node_count.store(0, std::memory_order_relaxed);
    current.tb_hits.store(0, std::memory_order_relaxed);
    current.total_nodes = 0;
    current.time = 0.0;
    current.speed = 0.0;
    current.cpu = 0.0;

    thread->check_interval = thread->id == 0 ? CheckInterval : HelperCheckInterval;
    thread->check_countdown = thread->check_interval;
    thread->depth_done = 0;
    thread->lines.count = 0;
    thread->lines.depth = 0;
}

void search_clear() {
    SearchInput.infinite = false;
    SearchInput.depth_is_limited = false;
    SearchInput.depth_limit = 0;
    SearchInput.time_is_limited = false;
    SearchInput.time_soft_limit = 0.0;
    SearchInput.time_hard_limit = 0.0;
    SearchInput.node_is_limited = false;
    SearchInput.node_limit = 0;
    SearchInput.node_min_depth = 0;
    SearchInput.lines = 1;

    SearchInfo.can_stop = false;
    SearchInfo.stop = false;
    SearchInfo.last_info_time = 0.0;

    search_thread_clear(search_main());
}

void search_update_current() {
    search_current_t& current = search_main()->current;
    const double time = my_timer_elapsed_real(&current.timer);
    current.time = time;
    current.total_nodes = pool_node_count();
    // Any measurable time gives the real rate: a search shorter than a second is no
    // slower for it.
    current.speed = time > 0.0 ? double(current.total_nodes) / time : 0.0;
    current.cpu = my_timer_cpu_usage(&current.timer);
}

// Whether the search must end now; can_stop keeps the first iteration whole.
static bool search_must_end(const search_thread_t* main) {
    if (!SearchInfo.can_stop) return false;
    if (SearchInfo.stop) return true;
    return main->root.stop_wanted && !SearchInput.infinite;
}

// `done`: the main thread's iterations complete so far.
static bool node_limit_reached(int done) {
    return SearchInput.node_is_limited && done >= SearchInput.node_min_depth &&
           pool_node_count() >= SearchInput.node_limit;
}

// Under a node limit the next check comes when the limit is reached, so the search ends on
// it exactly (once the first iteration is complete). With helpers counting too, the
// nodes left are shared out among the threads.
static void node_limit_countdown(search_thread_t* main) {
    if (!SearchInput.node_is_limited) return;
    long long left = SearchInput.node_limit - pool_node_count();
    if (left > 0) left = std::max(left / pool_size(), 1LL);
    if (left > 0 && left < main->check_countdown) main->check_countdown = static_cast<int>(left);
}

void search_end_iteration(int depth) {
    search_thread_t* main = search_main();
    search_root_t& root = main->root;
    SearchInfo.can_stop = true;
    main->depth_done = depth;

    if (depth == 1 && root.list.size >= 2 && root.list.value[0] >= root.list.value[1] + EasyMargin)
        root.easy = true;

    if (depth > 1) {
        root.score_drop_last = root.score_drop;
        root.score_drop = false;
    }

    root.last_value = main->best.value;

    if (SearchInput.depth_is_limited && depth >= SearchInput.depth_limit) root.stop_wanted = true;

    if (node_limit_reached(depth)) root.stop_wanted = true;

    if (SearchInput.time_is_limited) {
        const double t = main->current.time;
        const double s = SearchInput.time_soft_limit;
        if (t >= s && !root.score_drop_last) root.stop_wanted = true;
        if (t >= 0.2 * s && root.easy) root.stop_wanted = true;
        if (t >= 0.6 * s && !root.score_drop_last && !root.best_changed) root.stop_wanted = true;
    }
}

// The first depth and the step of a helper's iterations: the helpers spread
// over the depths around the main thread's, so that they fill the table with
// work it will want next rather than repeat its own.
static int helper_first_depth(int id) {
    return 1 + id % 2;
}

static int helper_depth_step(int id) {
    return 1 + (id / 2) % 2;
}

// A helper's whole search: its own iterations on its own record until the main
// thread is done.
static void helper_search(search_thread_t* thread) {
    const int step = helper_depth_step(thread->id);
    try {
        for (int depth = helper_first_depth(thread->id); depth < DepthMax; depth += step) {
            thread->root.score_drop = false;
            thread->root.best_changed = false;
            board_copy(&thread->current.board, &SearchInput.board);
            search_full_root(thread, depth, thread->depth_done == 0);
            thread->depth_done = depth;
            thread->root.last_value = thread->best.value;
        }
    } catch (const search_abort_t&) {
    }
}

// Gives each helper the main thread's starting point: the board, the ordered
// root list, empty history, then wakes them.
static void helpers_start(const search_thread_t* main) {
    if (pool_size() == 1) return;
    for (int i = 1; i < pool_size(); i++) {
        search_thread_t* helper = pool_thread(i);
        search_thread_clear(helper);
        list_copy(&helper->root.list, &main->root.list);
        board_copy(&helper->current.board, &SearchInput.board);
        sort_clear(&helper->history);
    }
    pool_start(helper_search);
}

// A helper that finished an iteration deeper than the main thread's last one
// has the better answer; the main thread takes it and reports its line.
static void take_deeper_helper(search_thread_t* main) {
    search_thread_t* deepest = main;
    for (int i = 1; i < pool_size(); i++) {
        search_thread_t* helper = pool_thread(i);
        if (helper->depth_done > deepest->depth_done && move_is_ok(helper->best.move) &&
            helper->best.depth == helper->depth_done && helper->best.bound == SearchExact &&
            (SearchInput.lines < 2 || helper->lines.depth == helper->depth_done))
            deepest = helper;
    }
    if (deepest == main) return;
    main->best = deepest->best;
    main->depth_done = deepest->depth_done;
    search_update_best(main);
    // Its lines too, so that the best move stays the first of them.
    if (SearchInput.lines > 1) {
        main->lines = deepest->lines;
        if (option_get_int("MultiPV") > 1) search_update_lines(main);
    }
}

// " tbhits N" for the "info" lines while tables are loaded, else nothing.
static const char* tbhits_text(char* text, int size) {
    text[0] = '\0';
    if (syzygy_active())
        snprintf(text, size, " tbhits %lld", static_cast<long long>(pool_tb_hits()));
    return text;
}

// The main thread's iterations, from depth 1 until a stop rule ends them.
static void search_iterate(search_thread_t* main, bool single_move) {
    for (int depth = 1; depth < DepthMax; depth++) {
        send("info depth %d", depth);

        main->root.score_drop = false;
        main->root.best_changed = false;
        board_copy(&main->current.board, &SearchInput.board);
        search_full_root(main, depth, depth == 1);

        search_update_current();
        if (option_get_int("MultiPV") > 1) search_update_lines(main);
        char tbhits[32];
        send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f%s", depth,
             main->current.max_ply, main->current.time * 1000.0,
             static_cast<long long>(main->current.total_nodes), main->current.speed,
             tbhits_text(tbhits, sizeof tbhits));

        search_end_iteration(depth);
        if (search_must_end(main)) return;
        // The single-move limit holds even when the answer is held back.
        if (single_move && depth >= SingleMoveDepth) return;
    }
}

// A level's answer: one of the main thread's lines of its last complete iteration,
// chosen by the level (the best line stays, however deep it got), reported as the
// line played.
static void level_answer(search_thread_t* main, const level_t& level) {
    const search_lines_t& lines = main->lines;
    if (SearchInput.lines < 2 || lines.count < 2) return;
    const int k = level_choose(level, lines.value, lines.count);
    if (k == 0) return;
    search_best_t& best = main->best;
    best.move = lines.move[k];
    best.value = lines.value[k];
    best.bound = SearchExact;
    best.depth = lines.depth;
    pv_copy(best.pv, lines.pv[k]);
    search_update_best(main);
}

// A level thinks for a share of its planned time, as a person would, rather than
// answering the moment its small search is done. Commands are served meanwhile:
// "stop" answers at once, "ponderhit" starts the clock's rules.
static void level_wait(const level_t& level) {
    if (!SearchInput.time_is_limited) return;
    const double share = level.time_share * (0.6 + 0.8 * level_random());
    const double target =
        std::min(SearchInput.time_soft_limit * share, SearchInput.time_hard_limit);
    for (;;) {
        search_update_current();
        if (SearchInfo.stop) return;
        const double left = target - search_main()->current.time;
        if (!SearchInput.infinite && left <= 0.0) return;
        input_wait(SearchInput.infinite ? 0.1 : std::min(left, 0.1));
        event();
    }
}

// The search itself; false when it played a book move or had no move to search.
static bool search_run(const level_t& level) {
    search_thread_t* main = search_main();
    my_timer_reset(&main->current.timer);
    my_timer_start(&main->current.timer);
    syzygy_search_init();

    if (option_get_bool("OwnBook") && !SearchInput.infinite) {
        const int move = book_move(&SearchInput.board);
        if (move != MoveNone) {
            main->best.move = move;
            main->best.value = 1;
            main->best.bound = SearchExact;
            main->best.depth = 1;
            main->best.pv[0] = static_cast<uint16_t>(move);
            main->best.pv[1] = MoveNone;
            search_update_best(main);
            return false;
        }
    }

    SearchInput.lines = option_get_int("MultiPV");
    if (level.on) {
        SearchInput.lines = std::max(SearchInput.lines, level.lines);
        if (!SearchInput.node_is_limited || SearchInput.node_limit > level.nodes) {
            SearchInput.node_is_limited = true;
            SearchInput.node_limit = level.nodes;
        }
        SearchInput.node_min_depth = level.min_depth;
        level_seed(SearchInput.board.key);
    }

    gen_legal_moves(&SearchInput.list, &SearchInput.board);
    // Mate or stalemate at the root: nothing to search, the best move stays 0.
    if (SearchInput.list.size == 0) {
        search_update_current();
        return false;
    }
    // In the tables, only the moves that keep the best result are searched; each
    // move ranked is a position looked up.
    const int root_moves = SearchInput.list.size;
    if (syzygy_root(&SearchInput.list, &SearchInput.board))
        main->current.tb_hits.fetch_add(root_moves, std::memory_order_relaxed);
    const bool single_move = SearchInput.list.size <= 1;
    if (single_move) {
        SearchInput.depth_is_limited = true;
        SearchInput.depth_limit = SingleMoveDepth;
    }

    list_copy(&main->root.list, &SearchInput.list);
    board_copy(&main->current.board, &SearchInput.board);
    my_timer_reset(&main->current.timer);
    my_timer_start(&main->current.timer);
    trans_inc_date(&Trans);
    pool_trans_used_reset();
    node_limit_countdown(main);
    sort_clear(&main->history);
    search_full_init(main);
    helpers_start(main);

    try {
        search_iterate(main, single_move);
    } catch (const search_abort_t&) {
    }
    pool_stop();
    take_deeper_helper(main);
    search_update_current();
    return true;
}

void search() {
    const level_t level = level_from_options();
    if (!search_run(level) || !level.on) return;
    level_answer(search_main(), level);
    level_wait(level);
}

// A helper's check: it leaves once the main thread has its answer, and at a node
// limit reached, which the main thread then sees at its own next check (a level's
// first iterations the main thread completes alone).
static void helper_check() {
    if (pool_stopping() || node_limit_reached(DepthMax)) throw search_abort_t{};
}

void search_check(search_thread_t* thread) {
    if (thread->id != 0) {
        helper_check();
        return;
    }
    search_thread_t* main = thread;
    search_root_t& root = main->root;
    search_current_t& current = main->current;
    search_update_current();

    if (current.time >= SearchInfo.last_info_time + 1.0) {
        SearchInfo.last_info_time = current.time;
        char tbhits[32];
        send("info time %.0f nodes %lld nps %.0f cpuload %.0f%s", current.time * 1000.0,
             static_cast<long long>(current.total_nodes), current.speed, current.cpu * 1000.0,
             tbhits_text(tbhits, sizeof tbhits));
        trans_stats(&Trans, pool_trans_used());
    }

    event();

    if (SearchInput.depth_is_limited && root.depth > SearchInput.depth_limit)
        root.stop_wanted = true;

    if (SearchInput.time_is_limited) {
        if (current.time >= SearchInput.time_hard_limit) root.stop_wanted = true;
        if (current.time >= SearchInput.time_soft_limit && !root.score_drop &&
            !root.score_drop_last && root.move_index == 0)
            root.stop_wanted = true;
    }

    if (node_limit_reached(root.depth - 1)) root.stop_wanted = true;

    if (search_must_end(main)) throw search_abort_t{};
    node_limit_countdown(main);

    // A whole interval can last 10 ms or more: under a short fixed time the
    // answer would come that much late.
    if (SearchInput.time_is_limited) {
        const int nodes = search_check_nodes(current.time, SearchInput.time_hard_limit,
                                             current.node_count.load(std::memory_order_relaxed));
        main->check_countdown = std::min(main->check_countdown, nodes);
    }
}

int search_check_nodes(double time, double hard_limit, long long nodes) {
    // No speed can be derived yet, and a zero time would divide by zero.
    if (time <= 0.0 || nodes <= 0) return CheckInterval;
    // For example, 95000 nodes in 0.095 s with a hard limit of 0.1 s leave about 5000 nodes. At
    // 0.0995 s about 500 would be left, which is raised to 1000. A limit already passed gives a
    // negative figure and also ends at the minimum.
    const double left = (hard_limit - time) * (double(nodes) / time);
    if (left >= CheckInterval) return CheckInterval;
    if (left <= CheckIntervalMin) return CheckIntervalMin;
    return static_cast<int>(left);
}

void search_update_root(search_thread_t* thread) {
    if (thread->id != 0) return;
    search_update_current();
    if (thread->current.time >= 1.0) {
        char move_string[8];
        move_to_string(thread->root.move, move_string, sizeof(move_string));
        send("info currmove %s currmovenumber %d", move_string, thread->root.move_index + 1);
    }
}

// One best line of the main thread: "info depth ... [multipv K] score ... pv ..."; k is
// 0 for the single best line of a search without MultiPV. An unknown bound sends nothing.
static void send_line(const search_current_t& current, int depth, int k, int value, int bound_kind,
                      const uint16_t pv[]) {
    const char* bound = nullptr;
    switch (bound_kind) {
    case SearchExact: bound = ""; break;
    case SearchUpper: bound = " upperbound"; break;
    case SearchLower: bound = " lowerbound"; break;
    default: return;
    }
    char multipv[24] = "";
    if (k > 0) std::snprintf(multipv, sizeof(multipv), " multipv %d", k);
    char pv_string[512];
    pv_to_string(pv, pv_string, sizeof(pv_string));
    const long long nodes = current.total_nodes;
    // A tablebase root's best line is reported with the tables' score unless the search
    // found a mate.
    if (k <= 1) value = syzygy_root_value(value);
    const int mate = value_to_mate(value);
    char tbhits[32];
    tbhits_text(tbhits, sizeof tbhits);
    if (mate == 0) {
        send("info depth %d seldepth %d%s score cp %d%s time %.0f nodes %lld%s pv %s", depth,
             current.max_ply, multipv, value, bound, current.time * 1000.0, nodes, tbhits,
             pv_string);
    } else {
        send("info depth %d seldepth %d%s score mate %d%s time %.0f nodes %lld%s pv %s", depth,
             current.max_ply, multipv, mate, bound, current.time * 1000.0, nodes, tbhits,
             pv_string);
    }
}

void search_update_lines(search_thread_t* thread) {
    if (thread->id != 0) return;
    const search_lines_t& lines = thread->lines;
    for (int k = 0; k < lines.count; k++)
        send_line(thread->current, lines.depth, k + 1, lines.value[k], SearchExact, lines.pv[k]);
}

void search_update_best(search_thread_t* thread) {
    if (thread->id != 0) return;
    search_update_current();
    const search_best_t& best = thread->best;
    search_root_t& root = thread->root;

    // With several lines wanted, a new best line in the middle of an iteration is the
    // first of them.
    const int k = option_get_int("MultiPV") > 1 ? 1 : 0;
    send_line(thread->current, best.depth, k, best.value, best.bound, best.pv);

    if (best.depth > 1) {
        if (best.value > root.last_value - DropMargin) {
            root.score_drop = false;
        } else {
            root.score_drop = true;
            root.easy = false;
            root.stop_wanted = false;
        }
    }
}

} // namespace engine
