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
#include "posix.h"
#include "protocol.h"
#include "pv.h"
#include "search_full.h"
#include "sort.h"
#include "trans.h"
#include "value.h"

namespace engine {

search_input_t SearchInput;
search_info_t SearchInfo;
search_best_t SearchBest;
search_root_t SearchRoot;
search_current_t SearchCurrent;
search_lines_t SearchLines;

static constexpr int CheckInterval = 10000;
static constexpr int CheckIntervalMin = CheckInterval / 10;
// With a single legal move there is nothing to choose: a short search finds the
// ponder move and the score, even under "go infinite".
static constexpr int SingleMoveDepth = 4;
static constexpr int EasyMargin = 150;
static constexpr int DropMargin = 50;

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

    SearchInfo.can_stop = false;
    SearchInfo.stop = false;
    SearchInfo.check_countdown = CheckInterval;
    SearchInfo.check_interval = CheckInterval;
    SearchInfo.last_info_time = 0.0;

    SearchBest.move = MoveNone;
    SearchBest.value = 0;
    SearchBest.bound = 0;
    SearchBest.depth = 0;
    for (uint16_t& move : SearchBest.pv) move = MoveNone;

    SearchRoot.depth = 0;
    SearchRoot.move = MoveNone;
    SearchRoot.move_index = 0;
    SearchRoot.move_count = 0;
    SearchRoot.last_value = 0;
    SearchRoot.score_drop = false;
    SearchRoot.score_drop_last = false;
    SearchRoot.best_changed = false;
    SearchRoot.easy = false;
    SearchRoot.stop_wanted = false;

    SearchLines.wanted = 1;
    SearchLines.count = 0;
    SearchLines.depth = 0;

    SearchCurrent.max_ply = 0;
    SearchCurrent.node_count = 0;
    SearchCurrent.time = 0.0;
    SearchCurrent.speed = 0.0;
    SearchCurrent.cpu = 0.0;
}

void search_update_current() {
    my_timer_t* timer = &SearchCurrent.timer;
    const double time = my_timer_elapsed_real(timer);
    SearchCurrent.time = time;
    SearchCurrent.speed = time >= 1.0 ? double(SearchCurrent.node_count) / time : 0.0;
    SearchCurrent.cpu = my_timer_cpu_usage(timer);
}

// Whether the search must end now; can_stop keeps the first iteration whole.
static bool search_must_end() {
    if (!SearchInfo.can_stop) return false;
    if (SearchInfo.stop) return true;
    return SearchRoot.stop_wanted && !SearchInput.infinite;
}

// `done`: the iterations complete so far.
static bool node_limit_reached(int done) {
    return SearchInput.node_is_limited && done >= SearchInput.node_min_depth &&
           static_cast<long long>(SearchCurrent.node_count) >= SearchInput.node_limit;
}

// Under a node limit the next check comes when the limit is reached, so the search ends on
// it exactly (once the first iteration is complete).
static void node_limit_countdown() {
    if (!SearchInput.node_is_limited) return;
    const long long left =
        SearchInput.node_limit - static_cast<long long>(SearchCurrent.node_count);
    if (left > 0 && left < SearchInfo.check_countdown)
        SearchInfo.check_countdown = static_cast<int>(left);
}

void search_end_iteration(int depth) {
    SearchInfo.can_stop = true;

    if (depth == 1 && SearchRoot.list.size >= 2 &&
        SearchRoot.list.value[0] >= SearchRoot.list.value[1] + EasyMargin)
        SearchRoot.easy = true;

    if (depth > 1) {
        SearchRoot.score_drop_last = SearchRoot.score_drop;
        SearchRoot.score_drop = false;
    }

    SearchRoot.last_value = SearchBest.value;

    if (SearchInput.depth_is_limited && depth >= SearchInput.depth_limit)
        SearchRoot.stop_wanted = true;

    if (node_limit_reached(depth)) SearchRoot.stop_wanted = true;

    if (SearchInput.time_is_limited) {
        const double t = SearchCurrent.time;
        const double s = SearchInput.time_soft_limit;
        if (t >= s && !SearchRoot.score_drop_last) SearchRoot.stop_wanted = true;
        if (t >= 0.2 * s && SearchRoot.easy) SearchRoot.stop_wanted = true;
        if (t >= 0.6 * s && !SearchRoot.score_drop_last && !SearchRoot.best_changed)
            SearchRoot.stop_wanted = true;
    }
}

// The search itself; false when it played a book move or had no move to search.
static bool search_iterate(const level_t& level) {
    my_timer_reset(&SearchCurrent.timer);
    my_timer_start(&SearchCurrent.timer);

    if (option_get_bool("OwnBook") && !SearchInput.infinite) {
        const int move = book_move(&SearchInput.board);
        if (move != MoveNone) {
            SearchBest.move = move;
            SearchBest.value = 1;
            SearchBest.bound = SearchExact;
            SearchBest.depth = 1;
            SearchBest.pv[0] = static_cast<uint16_t>(move);
            SearchBest.pv[1] = MoveNone;
            search_update_best();
            return false;
        }
    }

    SearchLines.wanted = option_get_int("MultiPV");
    if (level.on) {
        SearchLines.wanted = std::max(SearchLines.wanted, level.lines);
        if (!SearchInput.node_is_limited || SearchInput.node_limit > level.nodes) {
            SearchInput.node_is_limited = true;
            SearchInput.node_limit = level.nodes;
        }
        SearchInput.node_min_depth = level.min_depth;
        level_seed(SearchInput.board.key);
    }

    gen_legal_moves(&SearchInput.list, &SearchInput.board);
    // Mate or stalemate at the root: nothing to search, SearchBest.move stays 0.
    if (SearchInput.list.size == 0) {
        search_update_current();
        return false;
    }
    const bool single_move = SearchInput.list.size <= 1;
    if (single_move) {
        SearchInput.depth_is_limited = true;
        SearchInput.depth_limit = SingleMoveDepth;
    }

    try {
        list_copy(&SearchRoot.list, &SearchInput.list);
        board_copy(&SearchCurrent.board, &SearchInput.board);
        my_timer_reset(&SearchCurrent.timer);
        my_timer_start(&SearchCurrent.timer);
        trans_inc_date(&Trans);
        node_limit_countdown();
        sort_init();
        search_full_init(&SearchRoot.list, &SearchCurrent.board);

        for (int depth = 1; depth < DepthMax; depth++) {
            send("info depth %d", depth);

            SearchRoot.score_drop = false;
            SearchRoot.best_changed = false;
            board_copy(&SearchCurrent.board, &SearchInput.board);
            search_full_root(&SearchRoot.list, &SearchCurrent.board, depth, depth == 1);

            search_update_current();
            if (option_get_int("MultiPV") > 1) search_update_lines();
            send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f", depth,
                 SearchCurrent.max_ply, SearchCurrent.time * 1000.0,
                 static_cast<long long>(SearchCurrent.node_count), SearchCurrent.speed);

            search_end_iteration(depth);
            if (search_must_end()) return true;
            // The single-move limit holds even when the answer is held back.
            if (single_move && depth >= SingleMoveDepth) return true;
        }
    } catch (const search_abort_t&) {
        search_update_current();
    }
    return true;
}

// A level's answer: one of the last complete iteration's lines, chosen by the level
// (the best line stays in SearchBest, however deep it got), reported as the line
// played.
static void level_answer(const level_t& level) {
    if (SearchLines.wanted < 2 || SearchLines.count < 2) return;
    const int k = level_choose(level, SearchLines.value, SearchLines.count);
    if (k == 0) return;
    SearchBest.move = SearchLines.move[k];
    SearchBest.value = SearchLines.value[k];
    SearchBest.bound = SearchExact;
    SearchBest.depth = SearchLines.depth;
    pv_copy(SearchBest.pv, SearchLines.pv[k]);
    search_update_best();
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
        const double left = target - SearchCurrent.time;
        if (!SearchInput.infinite && left <= 0.0) return;
        input_wait(SearchInput.infinite ? 0.1 : std::min(left, 0.1));
        event();
    }
}

void search() {
    const level_t level = level_from_options();
    if (!search_iterate(level) || !level.on) return;
    level_answer(level);
    level_wait(level);
}

void search_check() {
    search_update_current();

    if (SearchCurrent.time >= SearchInfo.last_info_time + 1.0) {
        SearchInfo.last_info_time = SearchCurrent.time;
        send("info time %.0f nodes %lld nps %.0f cpuload %.0f", SearchCurrent.time * 1000.0,
             static_cast<long long>(SearchCurrent.node_count), SearchCurrent.speed,
             SearchCurrent.cpu * 1000.0);
        trans_stats(&Trans);
    }

    event();

    if (SearchInput.depth_is_limited && SearchRoot.depth > SearchInput.depth_limit)
        SearchRoot.stop_wanted = true;

    if (SearchInput.time_is_limited) {
        if (SearchCurrent.time >= SearchInput.time_hard_limit) SearchRoot.stop_wanted = true;
        if (SearchCurrent.time >= SearchInput.time_soft_limit && !SearchRoot.score_drop &&
            !SearchRoot.score_drop_last && SearchRoot.move_index == 0)
            SearchRoot.stop_wanted = true;
    }

    if (node_limit_reached(SearchRoot.depth - 1)) SearchRoot.stop_wanted = true;

    if (search_must_end()) throw search_abort_t{};
    node_limit_countdown();

    // A whole interval can last 10 ms or more: under a short fixed time the
    // answer would come that much late.
    if (SearchInput.time_is_limited) {
        const int nodes = search_check_nodes(SearchCurrent.time, SearchInput.time_hard_limit,
                                             static_cast<long long>(SearchCurrent.node_count));
        SearchInfo.check_countdown = std::min(SearchInfo.check_countdown, nodes);
    }
}

int search_check_nodes(double time, double hard_limit, long long nodes) {
    if (time <= 0.0 || nodes <= 0) return CheckInterval;
    const double left = (hard_limit - time) * (double(nodes) / time);
    if (left >= CheckInterval) return CheckInterval;
    if (left <= CheckIntervalMin) return CheckIntervalMin;
    return static_cast<int>(left);
}

void search_update_root() {
    search_update_current();
    if (SearchCurrent.time >= 1.0) {
        char move_string[8];
        move_to_string(SearchRoot.move, move_string, sizeof(move_string));
        send("info currmove %s currmovenumber %d", move_string, SearchRoot.move_index + 1);
    }
}

// One best line: "info depth ... [multipv K] score ... pv ..."; k is 0 for the single
// best line of a search without MultiPV. An unknown bound sends nothing.
static void send_line(int depth, int k, int value, int bound_kind, const uint16_t pv[]) {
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
    const int mate = value_to_mate(value);
    if (mate == 0) {
        send("info depth %d seldepth %d%s score cp %d%s time %.0f nodes %lld pv %s", depth,
             SearchCurrent.max_ply, multipv, value, bound, SearchCurrent.time * 1000.0,
             static_cast<long long>(SearchCurrent.node_count), pv_string);
    } else {
        send("info depth %d seldepth %d%s score mate %d%s time %.0f nodes %lld pv %s", depth,
             SearchCurrent.max_ply, multipv, mate, bound, SearchCurrent.time * 1000.0,
             static_cast<long long>(SearchCurrent.node_count), pv_string);
    }
}

void search_update_lines() {
    for (int k = 0; k < SearchLines.count; k++)
        send_line(SearchLines.depth, k + 1, SearchLines.value[k], SearchExact, SearchLines.pv[k]);
}

void search_update_best() {
    search_update_current();

    // With several lines wanted, a new best line in the middle of an iteration is the
    // first of them.
    const int k = option_get_int("MultiPV") > 1 ? 1 : 0;
    send_line(SearchBest.depth, k, SearchBest.value, SearchBest.bound, SearchBest.pv);

    if (SearchBest.depth > 1) {
        if (SearchBest.value > SearchRoot.last_value - DropMargin) {
            SearchRoot.score_drop = false;
        } else {
            SearchRoot.score_drop = true;
            SearchRoot.easy = false;
            SearchRoot.stop_wanted = false;
        }
    }
}

} // namespace engine
