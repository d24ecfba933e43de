// SPDX-License-Identifier: GPL-3.0-or-later
// Search: mates found at their exact distance, simple tactics, the root's
// special cases, stopping rules that do not depend on timing, and the lines
// the search reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/book.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/pool.h"
#include "engine/search.h"
#include "engine/search_full.h"
#include "engine/sort.h"
#include "engine/trans.h"
#include "engine/value.h"
#include "engine_setup.h"
#include "support/line_pattern.h"
#include "support/process.h"

using namespace engine;
using zz_test::line_matches;
using zz_test::split_words;

namespace {

// The main thread ready to search the position: its board and its ordered root list.
static search_thread_t* root_ready(const char* fen) {
    search_clear();
    search_thread_t* thread = search_main();
    board_from_fen(&thread->current.board, fen);
    gen_legal_moves(&thread->root.list, &thread->current.board);
    sort_clear(&thread->history);
    search_full_init(thread);
    return thread;
}

class EngineSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_test_setup();
        trans_clear(&Trans);
        search_clear();
    }
    // No test leaves a stop pending or a check at every node for the next one.
    void TearDown() override { search_clear(); }

    // A fixed-depth search of the position; returns what the search sent.
    static std::string run(const char* fen, int depth) {
        search_clear();
        board_from_fen(&SearchInput.board, fen);
        SearchInput.depth_is_limited = true;
        SearchInput.depth_limit = depth;
        engine_capture_begin();
        search();
        return engine_capture_end();
    }

    static std::string str(int move) {
        char text[8];
        move_to_string(move, text, sizeof text);
        return text;
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }
};

TEST_F(EngineSearch, MatesAreFoundAtTheirExactDistance) {
    struct Case {
        const char* fen;
        int moves; // mate in this many moves; negative: the side to move is mated
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/K2R4 w - - 0 1", 1},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2},
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
        {"k7/2K5/8/8/8/8/8/1R6 b - - 0 1", -1},
    };
    // With the table ("hashon") and without it ("hashoff").
    for (int use_trans = 1; use_trans >= 0; use_trans--)
        for (const Case& c : cases) {
            SCOPED_TRACE(use_trans ? "hashon" : "hashoff");
            UseTrans = use_trans;
            const int plies = c.moves > 0 ? 2 * c.moves - 1 : -2 * c.moves;
            run(c.fen, plies + 2);
            UseTrans = 1;
            EXPECT_EQ(value_to_mate(search_main()->best.value), c.moves) << c.fen;
            EXPECT_EQ(search_main()->best.value,
                      c.moves > 0 ? ValueMate - plies : plies - ValueMate)
                << c.fen;

            // The reported line is a real mate of that length.
            board_t board;
            board_from_fen(&board, c.fen);
            int length = 0;
            for (; search_main()->best.pv[length] != MoveNone; length++) {
                list_t legal[1];
                gen_legal_moves(legal, &board);
                ASSERT_TRUE(list_contain(legal, search_main()->best.pv[length]))
                    << c.fen << " ply " << length;
                undo_t undo[1];
                move_do(&board, search_main()->best.pv[length], undo);
            }
            EXPECT_EQ(length, plies) << c.fen;
            EXPECT_TRUE(board_is_mate(&board)) << c.fen;
            EXPECT_EQ(search_main()->best.pv[0], search_main()->best.move);
        }
}

TEST_F(EngineSearch, SimpleTacticsFindTheWinningMove) {
    struct Case {
        const char* fen;
        const char* best;
        int at_least; // the value after the win; before it the side to move is behind
    };
    const Case cases[] = {
        // knight forks king and rook; the king takes the knight back: two pawns up
        {"2r1k3/8/8/1N6/8/8/2PP4/4K3 w - - 0 1", "b5d6", 100},
        // king and queen, for Black; again the knight is lost
        {"4k3/pp6/8/8/3n4/8/3Q4/4K3 b - - 0 1", "d4f3", 100},
        // the pawn, not the queen, takes the defended rook
        {"4k3/8/2p5/3r4/4P3/8/8/3QK3 w - - 0 1", "e4d5", 300},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 500}, // promote taking the rook
        {"4k3/8/8/8/8/8/q7/1K1R4 w - - 0 1", "b1a2", 300},  // take the checking queen
    };
    for (const Case& c : cases) {
        run(c.fen, 6);
        EXPECT_EQ(str(search_main()->best.move), c.best) << c.fen;
        EXPECT_GE(search_main()->best.value, c.at_least) << c.fen;
    }
}

TEST_F(EngineSearch, RootWithoutLegalMoveLeavesNoMove) {
    for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "R6k/6pp/8/8/8/8/8/K7 b - - 0 1"}) {
        const std::string out = run(fen, 5);
        EXPECT_EQ(search_main()->best.move, MoveNone) << fen;
        EXPECT_EQ(search_main()->best.pv[0], MoveNone) << fen;
        EXPECT_EQ(out.find("info depth"), std::string::npos) << fen;
    }
}

TEST_F(EngineSearch, SingleLegalMoveIsSearchedToDepthFourOnly) {
    // Ka8-a7 is Black's only move, whatever depth is asked for.
    const std::string out = run("k7/2K5/8/8/8/8/8/1R6 b - - 0 1", 20);
    EXPECT_EQ(str(search_main()->best.move), "a8a7");
    EXPECT_EQ(search_main()->best.depth, 4);
    EXPECT_NE(out.find("info depth 4\n"), std::string::npos);
    EXPECT_EQ(out.find("info depth 5"), std::string::npos);
    // The short search still finds the reply that mates, for pondering.
    EXPECT_EQ(str(search_main()->best.pv[1]), "b1a1");
}

TEST_F(EngineSearch, NoTimeLeftAnswersAfterTheFirstIteration) {
    // "go wtime 1000": 0.95 s less a second of margin leaves no time at all.
    search_clear();
    board_from_fen(&SearchInput.board, StartFen);
    SearchInput.time_is_limited = true;
    SearchInput.time_soft_limit = 0.0;
    SearchInput.time_hard_limit = 0.0;
    engine_capture_begin();
    search();
    engine_capture_end();
    EXPECT_EQ(search_main()->best.depth, 1);
    list_t legal[1];
    gen_legal_moves(legal, &SearchInput.board);
    EXPECT_TRUE(list_contain(legal, search_main()->best.move));
}

TEST_F(EngineSearch, InfoLinesHaveTheirFormats) {
    const std::string out = run("2r1k3/8/8/1N6/8/8/2PP4/4K3 w - - 0 1", 4);
    const char* formats[] = {
        "info depth %d",
        "info depth %d seldepth %d time %d nodes %d nps %d",
        "info depth %d seldepth %d score cp|mate %d upperbound|lowerbound? time %d nodes %d pv %m+",
        "info currmove %m currmovenumber %d",
        "info time %d nodes %d nps %d cpuload %d",
        "info hashfull %d",
    };
    int depth_lines = 0;
    int best_lines = 0;
    for (const std::string& line : lines(out)) {
        bool known = false;
        for (const char* format : formats) known = known || line_matches(line, format);
        EXPECT_TRUE(known) << line;
        if (line_matches(line, formats[0])) depth_lines++;
        if (line_matches(line, formats[2])) best_lines++;
    }
    EXPECT_EQ(depth_lines, 4);
    // The checker itself rejects near misses.
    EXPECT_FALSE(line_matches("info depth x", formats[0]));
    EXPECT_FALSE(
        line_matches("info depth 1 seldepth 1 score cp 5 time 0 nodes 9 pv e2e9", formats[2]));
    EXPECT_FALSE(line_matches("info depth 1 seldepth 1 score cp 5 time 0 nodes 9 pv", formats[2]));
    EXPECT_FALSE(line_matches("info hashfull 1 2", formats[5]));
    EXPECT_GE(best_lines, 4);
    // Depth 1 searches every root move with the full window: exact scores only.
    const std::string first = out.substr(0, out.find("info depth 2\n"));
    EXPECT_EQ(first.find("bound"), std::string::npos) << first;
}

TEST_F(EngineSearch, BookMoveIsAnsweredWithoutSearching) {
    board_t start;
    board_from_fen(&start, StartFen);
    const std::string path =
        ::testing::TempDir() + "engine_search_book_" + std::to_string(getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    unsigned char entry[16] = {};
    for (int i = 0; i < 8; i++) entry[i] = static_cast<unsigned char>(start.key >> (56 - 8 * i));
    const int move = (12 << 6) | 28; // e2e4
    entry[8] = static_cast<unsigned char>(move >> 8);
    entry[9] = static_cast<unsigned char>(move);
    entry[11] = 1;
    ASSERT_EQ(std::fwrite(entry, 1, 16, file), 16u);
    std::fclose(file);
    book_open(path.c_str());
    option_set("OwnBook", "true");

    const std::string out = run(StartFen, 8);
    option_set("OwnBook", "false");
    book_close();
    std::remove(path.c_str());

    EXPECT_EQ(str(search_main()->best.move), "e2e4");
    EXPECT_EQ(search_main()->best.pv[1], MoveNone);
    EXPECT_EQ(search_main()->current.node_count, 0);
    // The time is whatever the look-up took; on a loaded machine it may not be 0.
    EXPECT_TRUE(line_matches(out.substr(0, out.size() - 1),
                             "info depth 1 seldepth 0 score cp 1 time %d nodes 0 pv e2e4"))
        << out;
    EXPECT_EQ(lines(out).size(), 1u);
}

TEST_F(EngineSearch, SameSearchTwiceGivesTheSameTree) {
    // The node count is the bench signature: it must not depend on earlier searches
    // once the table is cleared.
    run("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 6);
    const int64_t first = search_main()->current.node_count;
    const int first_move = search_main()->best.move;
    run(StartFen, 5);
    trans_clear(&Trans);
    run("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 6);
    EXPECT_EQ(search_main()->current.node_count, first);
    EXPECT_EQ(search_main()->best.move, first_move);
}

TEST_F(EngineSearch, FirstIterationScoresEveryRootMoveExactly) {
    run("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 1);
    const list_t& root = search_main()->root.list;
    ASSERT_GT(root.size, 1);
    EXPECT_EQ(root.move[0], search_main()->best.move);
    EXPECT_EQ(root.value[0], search_main()->best.value);
    for (int i = 0; i < root.size; i++) {
        EXPECT_GT(root.value[i], -ValueMate) << "move " << i << " has only a bound";
        if (i > 0) {
            EXPECT_LE(root.value[i], root.value[i - 1]);
        }
    }
}

TEST_F(EngineSearch, QuiescenceKnowsOnlyTheCornerStalemate) {
    uint16_t pv[PvSize];
    // Bare king in the corner with no safe step: 0 although White is a queen up.
    search_thread_t* thread = root_ready("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    const board_t* board = &thread->current.board;
    EXPECT_NE(eval(board), 0);
    EXPECT_EQ(full_quiescence(thread, -ValueMate, ValueMate, 0, 1, pv), 0);
    // Stalemate elsewhere is scored by standing pat; the full search sees it.
    thread = root_ready("8/8/8/8/1p6/1Pk5/2p5/2K5 w - - 0 1");
    EXPECT_EQ(full_quiescence(thread, -ValueMate, ValueMate, 0, 1, pv), eval(board));
    EXPECT_NE(eval(board), 0);
    EXPECT_EQ(full_search(thread, -ValueMate, ValueMate, 2, 1, pv, NodePV), 0);
}

TEST_F(EngineSearch, EveryPruningOptionKeepsTheSearchSound) {
    struct Setting {
        const char* name;
        const char* value;
    };
    const Setting settings[] = {
        {"Futility Pruning", "true"},      {"Delta Pruning", "true"},
        {"NullMove Pruning", "Always"},    {"NullMove Pruning", "Never"},
        {"Verification Search", "Always"}, {"Verification Search", "Never"},
        {"Quiescence Check Plies", "0"},   {"Quiescence Check Plies", "2"},
        {"History Pruning", "false"},      {"NullMove Reduction", "1"},
    };
    const char* defaults[][2] = {
        {"Futility Pruning", "false"},     {"Delta Pruning", "false"},
        {"NullMove Pruning", "Fail High"}, {"Verification Search", "Endgame"},
        {"Quiescence Check Plies", "1"},   {"History Pruning", "true"},
        {"NullMove Reduction", "3"},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(std::string(setting.name) + " = " + setting.value);
        option_set(setting.name, setting.value);
        trans_clear(&Trans);
        run("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 7);
        EXPECT_EQ(value_to_mate(search_main()->best.value), 3);
        run("2r1k3/8/8/1N6/8/8/2PP4/4K3 w - - 0 1", 6);
        EXPECT_EQ(str(search_main()->best.move), "b5d6");
        run("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 6);
        list_t legal[1];
        gen_legal_moves(legal, &SearchInput.board);
        EXPECT_TRUE(list_contain(legal, search_main()->best.move));
        for (const auto& d : defaults) option_set(d[0], d[1]);
    }
}

// The tree of a search with one option value, as its node count.
static int64_t nodes_with(const char* name, const char* value, const char* fen, int depth) {
    const char* old = option_get_string(name);
    const std::string saved = old;
    option_set(name, value);
    trans_clear(&Trans);
    search_clear();
    board_from_fen(&SearchInput.board, fen);
    SearchInput.depth_is_limited = true;
    SearchInput.depth_limit = depth;
    engine_capture_begin();
    search();
    engine_capture_end();
    option_set(name, saved.c_str());
    return search_main()->current.node_count;
}

TEST_F(EngineSearch, NullMoveAndVerificationApplyOnlyWhereTheyMay) {
    // Kings and pawns only: the null move is never tried, so switching it off changes nothing.
    const char* pawns = "8/5pk1/6p1/1p6/1P6/6P1/5PK1/8 w - - 0 1";
    EXPECT_EQ(nodes_with("NullMove Pruning", "Never", pawns, 9),
              nodes_with("NullMove Pruning", "Fail High", pawns, 9));
    // With pieces it is tried, and the tree changes.
    const char* pieces = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
    EXPECT_NE(nodes_with("NullMove Pruning", "Never", pieces, 6),
              nodes_with("NullMove Pruning", "Fail High", pieces, 6));

    // Endgame verification needs a side with at most one piece besides its king: with
    // several pieces each it never runs, and "Never" gives the same tree; "Always" does not.
    EXPECT_EQ(nodes_with("Verification Search", "Never", pieces, 7),
              nodes_with("Verification Search", "Endgame", pieces, 7));
    EXPECT_NE(nodes_with("Verification Search", "Always", pieces, 7),
              nodes_with("Verification Search", "Endgame", pieces, 7));
}

// The periodic check, state by state: whether it leaves the search at once
// (the exit is the abort exception) and whether a stop is wanted afterwards.
TEST(EngineSearchCheck, EndsTheSearchOnlyWhenItMay) {
    engine_test_setup();
    constexpr double Far = 1e9;
    constexpr double None = -1.0; // no time limit
    struct Case {
        const char* what;
        bool can_stop, stop, infinite;
        double soft, hard;
        int move_index;
        bool drop, drop_last;
        int root_depth, depth_limit; // depth_limit 0: not limited
        bool ends, wanted;
    };
    const Case cases[] = {
        {"nothing to stop for", true, false, false, None, None, 0, false, false, 3, 0, false,
         false},
        {"stop", true, true, false, None, None, 0, false, false, 3, 0, true, false},
        {"stop in the first iteration", false, true, false, None, None, 0, false, false, 1, 0,
         false, false},
        {"stop while infinite", true, true, true, None, None, 0, false, false, 3, 0, true, false},
        {"hard limit", true, false, false, Far, 0.0, 3, true, true, 3, 0, true, true},
        {"hard limit while infinite", true, false, true, Far, 0.0, 3, true, true, 3, 0, false,
         true},
        {"hard limit in the first iteration", false, false, false, Far, 0.0, 3, true, true, 1, 0,
         false, true},
        {"soft limit on the first root move", true, false, false, 0.0, Far, 0, false, false, 3, 0,
         true, true},
        {"soft limit on a later root move", true, false, false, 0.0, Far, 1, false, false, 3, 0,
         false, false},
        {"soft limit after a score drop", true, false, false, 0.0, Far, 0, true, false, 3, 0, false,
         false},
        {"soft limit after a drop in the last iteration", true, false, false, 0.0, Far, 0, false,
         true, 3, 0, false, false},
        {"depth beyond its limit", true, false, false, None, None, 0, false, false, 5, 4, true,
         true},
        {"depth at its limit", true, false, false, None, None, 0, false, false, 4, 4, false, false},
    };
    for (const Case& c : cases) {
        search_clear();
        SearchInfo.can_stop = c.can_stop;
        SearchInfo.stop = c.stop;
        SearchInput.infinite = c.infinite;
        SearchInput.time_is_limited = c.soft >= 0.0;
        SearchInput.time_soft_limit = c.soft;
        SearchInput.time_hard_limit = c.hard;
        SearchInput.depth_is_limited = c.depth_limit > 0;
        SearchInput.depth_limit = c.depth_limit;
        search_main()->root.move_index = c.move_index;
        search_main()->root.score_drop = c.drop;
        search_main()->root.score_drop_last = c.drop_last;
        search_main()->root.depth = c.root_depth;
        my_timer_reset(&search_main()->current.timer);
        my_timer_start(&search_main()->current.timer);
        bool ended = false;
        try {
            search_check(search_main());
        } catch (const search_abort_t&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ends) << c.what;
        EXPECT_EQ(search_main()->root.stop_wanted, c.wanted) << c.what;
    }

    // "ponderhit" clears infinite: the stop wanted under pondering now ends the search.
    search_clear();
    SearchInfo.can_stop = true;
    SearchInput.infinite = true;
    SearchInput.time_is_limited = true;
    SearchInput.time_soft_limit = Far;
    SearchInput.time_hard_limit = 0.0;
    my_timer_reset(&search_main()->current.timer);
    my_timer_start(&search_main()->current.timer);
    EXPECT_NO_THROW(search_check(search_main()));
    SearchInput.infinite = false;
    EXPECT_THROW(search_check(search_main()), search_abort_t);
    search_clear();
}

// The rules applied when an iteration ends, state by state, with the elapsed
// time set by hand: easy moves, score drops, changes of best move, limits.
TEST(EngineSearchIterationEnd, StopRulesAfterEachIteration) {
    engine_test_setup();
    constexpr double Soft = 1.0;
    struct Case {
        const char* what;
        int depth;
        int root_size, first, second; // root moves and the first two values
        bool timed;
        double time;
        int depth_limit;                     // 0: not limited
        bool easy, drop, drop_last, changed; // as the iteration left them
        bool wanted, easy_after, drop_last_after;
    };
    const Case cases[] = {
        {"easy after depth 1, past a fifth", 1, 3, 200, 40, true, 0.25, 0, false, false, false,
         false, true, true, false},
        {"a lead of exactly 150 is easy", 1, 3, 200, 50, true, 0.19, 0, false, false, false, false,
         false, true, false},
        {"a lead of 149 is not", 1, 3, 200, 51, true, 0.25, 0, false, false, false, false, false,
         false, false},
        {"one root move is never easy", 1, 1, 200, 0, true, 0.25, 0, false, false, false, false,
         false, false, false},
        {"an easy move from depth 1 holds later", 3, 3, 0, 0, true, 0.2, 0, true, false, false,
         false, true, true, false},
        {"six tenths, settled", 3, 3, 0, 0, true, 0.6, 0, false, false, false, false, true, false,
         false},
        {"six tenths, best move changed", 3, 3, 0, 0, true, 0.6, 0, false, false, false, true,
         false, false, false},
        {"six tenths, score dropped", 3, 3, 0, 0, true, 0.6, 0, false, true, false, false, false,
         false, true},
        {"soft limit, best move changed", 3, 3, 0, 0, true, 1.0, 0, false, false, false, true, true,
         false, false},
        {"just short of it", 3, 3, 0, 0, true, 0.99, 0, false, false, false, true, false, false,
         false},
        {"soft limit, score dropped", 3, 3, 0, 0, true, 1.5, 0, false, true, false, true, false,
         false, true},
        {"the drop before last is forgotten", 3, 3, 0, 0, true, 0.6, 0, false, false, true, false,
         true, false, false},
        {"depth limit reached", 4, 3, 0, 0, false, 100.0, 4, false, false, false, false, true,
         false, false},
        {"depth limit not reached", 3, 3, 0, 0, false, 100.0, 4, false, false, false, false, false,
         false, false},
        {"no limit at all", 9, 3, 0, 0, false, 100.0, 0, true, false, false, false, false, true,
         false},
    };
    for (const Case& c : cases) {
        search_clear();
        search_main()->root.list.size = c.root_size;
        search_main()->root.list.value[0] = static_cast<int16_t>(c.first);
        search_main()->root.list.value[1] = static_cast<int16_t>(c.second);
        SearchInput.time_is_limited = c.timed;
        SearchInput.time_soft_limit = Soft;
        SearchInput.time_hard_limit = 2 * Soft;
        SearchInput.depth_is_limited = c.depth_limit > 0;
        SearchInput.depth_limit = c.depth_limit;
        search_main()->root.easy = c.easy;
        search_main()->root.score_drop = c.drop;
        search_main()->root.score_drop_last = c.drop_last;
        search_main()->root.best_changed = c.changed;
        search_main()->current.time = c.time;
        search_main()->best.value = 37;
        search_end_iteration(c.depth);
        EXPECT_TRUE(SearchInfo.can_stop) << c.what;
        EXPECT_EQ(search_main()->root.stop_wanted, c.wanted) << c.what;
        EXPECT_EQ(search_main()->root.easy, c.easy_after) << c.what;
        EXPECT_EQ(search_main()->root.score_drop_last, c.drop_last_after) << c.what;
        if (c.depth > 1) {
            EXPECT_FALSE(search_main()->root.score_drop) << c.what;
        }
        EXPECT_EQ(search_main()->root.last_value, 37) << c.what;
    }
    search_clear();
}

TEST_F(EngineSearch, StopDuringTheFirstIterationWaitsForItsEnd) {
    // "stop" already read and a check at every node: the first iteration still ends
    // whole, and the search ends right after it.
    search_clear();
    board_from_fen(&SearchInput.board,
                   "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8");
    SearchInfo.stop = true;
    search_main()->check_interval = 1;
    search_main()->check_countdown = 1;
    engine_capture_begin();
    search();
    const std::string out = engine_capture_end();
    EXPECT_EQ(search_main()->best.depth, 1);
    list_t legal[1];
    gen_legal_moves(legal, &SearchInput.board);
    EXPECT_TRUE(list_contain(legal, search_main()->best.move));
    EXPECT_NE(out.find("info depth 1 seldepth "), std::string::npos) << out;
    EXPECT_EQ(out.find("info depth 2"), std::string::npos) << out;
}

TEST_F(EngineSearch, BestLineTextsAndTheScoreDropRule) {
    struct Case {
        int depth, value, bound;
        const char* line; // "" for no line
        bool drop;        // score_drop afterwards (it was set before)
        bool cleared;     // easy and stop_wanted cleared
    };
    // The previous iteration ended at 100; a drop is a value of 50 or less.
    const Case cases[] = {
        {2, 51, 3, "info depth 2 seldepth 7 score cp 51 time %d nodes 1234 pv e2e4 e7e5", false,
         false},
        {2, 50, 3, "info depth 2 seldepth 7 score cp 50 time %d nodes 1234 pv e2e4 e7e5", true,
         true},
        {1, -500, 3, "info depth 1 seldepth 7 score cp -500 time %d nodes 1234 pv e2e4 e7e5", true,
         false},
        {3, 150, 1,
         "info depth 3 seldepth 7 score cp 150 upperbound time %d nodes 1234 pv e2e4 e7e5", false,
         false},
        {3, 29999, 2,
         "info depth 3 seldepth 7 score mate 1 lowerbound time %d nodes 1234 pv e2e4 e7e5", false,
         false},
        {4, 29995, 3, "info depth 4 seldepth 7 score mate 3 time %d nodes 1234 pv e2e4 e7e5", false,
         false},
        {4, -29998, 3, "info depth 4 seldepth 7 score mate -1 time %d nodes 1234 pv e2e4 e7e5",
         true, true},
        {2, 0, 0, "", true, true},
    };
    board_t board;
    board_from_fen(&board, StartFen);
    const int e4 = move_from_string("e2e4", &board);
    undo_t undo[1];
    move_do(&board, e4, undo);
    const int e5 = move_from_string("e7e5", &board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        search_clear();
        my_timer_reset(&search_main()->current.timer);
        my_timer_start(&search_main()->current.timer);
        search_main()->current.max_ply = 7;
        search_main()->current.node_count = 1234;
        search_main()->root.last_value = 100;
        search_main()->root.score_drop = true;
        search_main()->root.easy = true;
        search_main()->root.stop_wanted = true;
        search_main()->best.move = e4;
        search_main()->best.depth = c.depth;
        search_main()->best.value = c.value;
        search_main()->best.bound = c.bound;
        search_main()->best.pv[0] = static_cast<uint16_t>(e4);
        search_main()->best.pv[1] = static_cast<uint16_t>(e5);
        search_main()->best.pv[2] = MoveNone;
        engine_capture_begin();
        search_update_best(search_main());
        const std::string out = engine_capture_end();
        if (c.line[0] == '\0') {
            EXPECT_EQ(out, "");
        } else {
            ASSERT_EQ(lines(out).size(), 1u) << out;
            EXPECT_TRUE(line_matches(lines(out)[0], c.line)) << out;
        }
        EXPECT_EQ(search_main()->root.score_drop, c.drop);
        EXPECT_EQ(search_main()->root.easy, !c.cleared);
        EXPECT_EQ(search_main()->root.stop_wanted, !c.cleared);
    }
}

// One full-search node of the position with the given options, at height 1.
static int node_value(const char* fen, int alpha, int beta, int depth, uint16_t pv[]) {
    trans_clear(&Trans);
    return full_search(root_ready(fen), alpha, beta, depth, 1, pv, NodeCut);
}

TEST_F(EngineSearch, NullMoveMateIsCappedUnlessVerified) {
    // White (king and rook) mates with Ra8 even after passing, so the null move
    // fails high with a mate score; only the mate reaches the window. Unverified,
    // that score is not trusted as a mate.
    const char* fen = "7k/8/6K1/8/8/8/8/R7 w - - 0 1";
    struct Case {
        const char* null_move;
        const char* verification;
        int depth;
        int value;
    };
    const Case cases[] = {
        {"Always", "Endgame", 5, 29744}, // verification only from depth 6 (reduction 5)
        {"Always", "Endgame", 6, 29998}, // one piece besides the king: verified, mate in 1
        {"Always", "Never", 6, 29744},
        {"Always", "Always", 6, 29998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.null_move) + " / " + c.verification + " depth " +
                     std::to_string(c.depth));
        option_set("NullMove Pruning", c.null_move);
        option_set("Verification Search", c.verification);
        uint16_t pv[PvSize];
        EXPECT_EQ(node_value(fen, 29000, 29001, c.depth, pv), c.value);
        if (c.value == 29744) {
            EXPECT_EQ(pv[0], MoveNone);
        } else {
            char text[8];
            move_to_string(pv[0], text, sizeof text);
            EXPECT_STREQ(text, "a1a8");
        }
    }
    option_set("Verification Search", "Endgame");

    // Without the null move the node fails high on a mate of its own (the first found).
    option_set("NullMove Pruning", "Never");
    uint16_t pv[PvSize];
    const int value = node_value(fen, 29000, 29001, 5, pv);
    option_set("NullMove Pruning", "Fail High");
    EXPECT_GT(value, 29744);
    EXPECT_NE(pv[0], MoveNone);
}

// A stopped timer that reads as the given real and CPU seconds.
static void freeze_timer(double real, double cpu) {
    my_timer_reset(&search_main()->current.timer);
    search_main()->current.timer.elapsed_real = real;
    search_main()->current.timer.elapsed_cpu = cpu;
}

TEST_F(EngineSearch, ProgressLinesFollowTheElapsedTime) {
    search_clear();
    search_main()->current.node_count = 1234;

    // The real rate as soon as any time has passed, not only from one second on.
    freeze_timer(0.0, 0.0);
    search_update_current();
    EXPECT_EQ(search_main()->current.speed, 0.0);
    freeze_timer(0.004, 0.004);
    search_update_current();
    EXPECT_EQ(search_main()->current.speed, 308500.0);
    freeze_timer(0.5, 0.25);
    search_update_current();
    EXPECT_EQ(search_main()->current.speed, 2468.0);
    EXPECT_EQ(search_main()->current.cpu, 0.5);
    freeze_timer(2.0, 2.0);
    search_update_current();
    EXPECT_EQ(search_main()->current.speed, 617.0);

    // "info currmove" only from the first second on.
    board_t board;
    board_from_fen(&board, StartFen);
    search_main()->root.move = move_from_string("e2e4", &board);
    search_main()->root.move_index = 2;
    freeze_timer(0.999, 0.9);
    engine_capture_begin();
    search_update_root(search_main());
    EXPECT_EQ(engine_capture_end(), "");
    freeze_timer(1.0, 0.9);
    engine_capture_begin();
    search_update_root(search_main());
    EXPECT_EQ(engine_capture_end(), "info currmove e2e4 currmovenumber 3\n");

    // The periodic pair: a full second after the last one, never sooner.
    trans_clear(&Trans);
    freeze_timer(2.5, 1.25);
    SearchInfo.last_info_time = 1.6;
    engine_capture_begin();
    search_check(search_main());
    EXPECT_EQ(engine_capture_end(), "");
    SearchInfo.last_info_time = 1.5;
    engine_capture_begin();
    search_check(search_main());
    EXPECT_EQ(engine_capture_end(),
              "info time 2500 nodes 1234 nps 494 cpuload 500\ninfo hashfull 0\n");
    EXPECT_EQ(SearchInfo.last_info_time, 2.5);
}

TEST_F(EngineSearch, OnlyRootMoveOutOfCheckIsExtended) {
    // Kh2 is White's one way out of the rook's check. Extended, Black's reply is
    // searched in full at depth 1; unextended, the quiescence search would find
    // Black no capture and no safe check, and the line would end after Kh2.
    search_thread_t* thread = root_ready("k7/8/8/8/8/8/6P1/r6K w - - 0 1");
    ASSERT_EQ(thread->root.list.size, 1);
    engine_capture_begin();
    search_full_root(thread, 1, true);
    engine_capture_end();
    EXPECT_EQ(str(search_main()->best.move), "h1h2");
    EXPECT_NE(search_main()->best.pv[1], MoveNone);
}

TEST_F(EngineSearch, QuiescenceChecksFollowTheCheckPlies) {
    // Mates made only of quiet checks, seen by the quiescence search alone when
    // "Quiescence Check Plies" lets it look far enough; a value of 0 below means
    // no mate is seen. Being in check lends the node one more ply of checks.
    struct Case {
        const char* fen;
        const char* plies;
        int value;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/K2R4 w - - 0 1", "0", 0},     // Rd8# not generated
        {"6k1/5ppp/8/8/8/8/8/K2R4 w - - 0 1", "1", 29998}, // Rd8#
        {"8/7k/R7/8/8/8/8/1R5K w - - 0 1", "1", 0},        // Rb7+ K~, then no more checks
        {"8/7k/R7/8/8/8/8/1R5K w - - 0 1", "2", 29996},    // Rb7+ K~ Ra8#
        {"8/1R5k/R7/8/8/8/8/7K b - - 0 1", "0", 0},        // in check: K~, then no checks
        {"8/1R5k/R7/8/8/8/8/7K b - - 0 1", "1", -29997},   // K~ Ra8#: the evasion lends a ply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + c.plies);
        option_set("Quiescence Check Plies", c.plies);
        search_thread_t* thread = root_ready(c.fen);
        uint16_t pv[PvSize];
        const int value = full_quiescence(thread, -ValueMate, ValueMate, 0, 1, pv);
        if (c.value == 0) {
            EXPECT_FALSE(value_is_mate(value)) << value;
        } else {
            EXPECT_EQ(value, c.value);
        }
    }
    option_set("Quiescence Check Plies", "1");
}

TEST_F(EngineSearch, MatedNodeIsNotSearchedAgainDeeper) {
    // Mate in one found at depth 1; every deeper iteration reaches the mated node
    // on its principal line with ever more depth left. Searching it on (internal
    // deepening twice per level) doubled the work every two plies: about four
    // million nodes by depth 40. Decided at once, the iterations stay small.
    run("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 40);
    EXPECT_EQ(str(search_main()->best.move), "d1d8");
    EXPECT_EQ(search_main()->best.value, ValueMate - 1);
    EXPECT_EQ(search_main()->best.depth, 40);
    EXPECT_LT(search_main()->current.node_count, 100000);
}

// A run of decimal digits.
static bool is_number(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The bench tool: every built-in position searched and counted, the total on its
// last line, and the same figures on every run (the total is the signature).
TEST(EngineBench, SearchesEveryPositionWithTheSameNodeCounts) {
    zz_test::ProcessOptions options;
    options.program = ZZ_BUILD_DIR "/bench";
    std::vector<std::string> first;
    for (int run = 0; run < 2; run++) {
        zz_test::Process bench({"3"}, options);
        const std::vector<std::string> lines = bench.read_all(120.0);
        ASSERT_EQ(bench.wait(120.0), 0) << bench.error_output();
        ASSERT_EQ(lines.size(), 31u);
        unsigned long long sum = 0;
        for (size_t i = 0; i + 1 < lines.size(); i++) {
            const std::vector<std::string> w = split_words(lines[i]);
            ASSERT_TRUE(w.size() == 4 && w[0] == "position" && is_number(w[1]) && w[2] == "nodes" &&
                        is_number(w[3]))
                << lines[i];
            EXPECT_EQ(std::stoul(w[1]), i + 1);
            EXPECT_GT(std::stoull(w[3]), 0u) << lines[i];
            sum += std::stoull(w[3]);
        }
        const std::vector<std::string> w = split_words(lines.back());
        const std::string& time = w.size() == 6 ? w[3] : "";
        const size_t point = time.find('.');
        ASSERT_TRUE(w.size() == 6 && w[0] == "nodes" && is_number(w[1]) && w[2] == "time" &&
                    point != std::string::npos && point + 4 == time.size() &&
                    is_number(time.substr(0, point)) && is_number(time.substr(point + 1)) &&
                    w[4] == "nps" && is_number(w[5]))
            << lines.back();
        EXPECT_EQ(std::stoull(w[1]), sum);
        if (run == 0) {
            first = lines;
        } else {
            for (size_t i = 0; i + 1 < lines.size(); i++) EXPECT_EQ(lines[i], first[i]);
            EXPECT_EQ(split_words(lines.back())[1], split_words(first.back())[1]);
        }
    }

    // A depth that is no number of the search's range is refused, and so is a thread
    // count outside 1..256 or a word too many.
    const std::vector<std::vector<std::string>> refused = {
        {"0"}, {"64"}, {"3x"}, {"-2"}, {"3", "0"}, {"3", "257"}, {"3", "two"}, {"3", "2", "1"}};
    for (const std::vector<std::string>& args : refused) {
        zz_test::Process bad(args, options);
        EXPECT_TRUE(bad.read_all(60.0).empty()) << args.back();
        EXPECT_EQ(bad.wait(60.0), 2) << args.back();
        EXPECT_NE(bad.error_output(), "") << args.back();
    }
}

// On several threads the bench searches every position too; the total varies,
// the form of the lines does not, and the thread count is shown.
TEST(EngineBench, SearchesOnSeveralThreads) {
    zz_test::ProcessOptions options;
    options.program = ZZ_BUILD_DIR "/bench";
    zz_test::Process bench({"3", "3"}, options);
    const std::vector<std::string> lines = bench.read_all(120.0);
    ASSERT_EQ(bench.wait(120.0), 0) << bench.error_output();
    ASSERT_EQ(lines.size(), 32u);
    for (size_t i = 0; i < 30; i++) {
        const std::vector<std::string> w = split_words(lines[i]);
        EXPECT_TRUE(w.size() == 4 && w[0] == "position" && w[1] == std::to_string(i + 1) &&
                    w[2] == "nodes" && is_number(w[3]))
            << lines[i];
    }
    EXPECT_EQ(lines[30], "threads 3");
    EXPECT_EQ(split_words(lines[31])[0], "nodes");
}

} // namespace
