// SPDX-License-Identifier: GPL-3.0-or-later
// "go" parsing and the time allocation of the engine's protocol loop, and the
// bounded output line.
#include "engine/option.h"
#include "engine/posix.h"
#include "engine/protocol.h"
#include "engine/trans.h"
#include "engine_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// One "go" line and the limits it should give. The member ponder is the argument handed to
// go_limits(), separate from the word "ponder" in args. The soft and hard limits are compared only
// if time_is_limited is set, and depth only if depth_is_limited is.
struct LimitCase {
    const char* args;
    bool black;
    bool ponder;
    bool time_is_limited;
    double soft, hard;
    bool depth_is_limited;
    int depth;
    bool infinite;
};

// Points the engine's streams elsewhere for one test and puts them back.
struct StreamSwap {
    // The current streams are taken when the object is constructed, so it has to exist before a
    // test assigns its own.
    FILE* in = engine::pipefd_a2e_0_stream;
    FILE* out = engine::pipefd_e2a_1_stream;
    // Runs on an early return from a failed ASSERT as well. It closes nothing; the files belong to
    // the test.
    ~StreamSwap() {
        engine::pipefd_a2e_0_stream = in;
        engine::pipefd_e2a_1_stream = out;
    }
};

engine::go_limits_t limits_of(const char* args, bool black, bool ponder) {
    engine::go_t go;
    engine::parse_go(args, &go);
    return engine::go_limits(go, black, ponder);
}

} // namespace

TEST(EngineProtocolGo, ParsesEveryKeyword) {
    engine::go_t go;
    engine::parse_go("wtime 60000 btime 30500 winc 1000 binc 250 movestogo 12 depth 7 mate 3 "
                     "nodes 123456789012 movetime 1500 infinite ponder",
                     &go);
    // Times are given in milliseconds and kept in seconds: 30500 becomes 30.5.
    EXPECT_DOUBLE_EQ(go.wtime, 60.0);
    EXPECT_DOUBLE_EQ(go.btime, 30.5);
    EXPECT_DOUBLE_EQ(go.winc, 1.0);
    EXPECT_DOUBLE_EQ(go.binc, 0.25);
    EXPECT_DOUBLE_EQ(go.movetime, 1.5);
    EXPECT_EQ(go.movestogo, 12);
    EXPECT_EQ(go.depth, 7);
    EXPECT_EQ(go.mate, 3);
    // This count does not fit in 32 bits.
    EXPECT_EQ(go.nodes, 123456789012LL);
    EXPECT_TRUE(go.infinite);
    EXPECT_TRUE(go.ponder);
    engine::go_limits_t limits = engine::go_limits(go, false, false);
    EXPECT_TRUE(limits.node_is_limited);
    EXPECT_EQ(limits.node_limit, 123456789012LL);
}

TEST(EngineProtocolGo, UnknownWordsAndSearchmovesAreSkipped) {
    engine::go_t go;
    engine::parse_go("searchmoves e2e4 d2d4 wtime 5000 bogus", &go);
    // The two moves after "searchmoves" are passed over like unknown words, and the parser still
    // picks up the "wtime" behind them.
    EXPECT_DOUBLE_EQ(go.wtime, 5.0);
    // A value of -1 marks a field that was not given.
    EXPECT_DOUBLE_EQ(go.btime, -1.0);
    EXPECT_DOUBLE_EQ(go.winc, -1.0);
    EXPECT_DOUBLE_EQ(go.binc, -1.0);
    EXPECT_DOUBLE_EQ(go.movetime, -1.0);
    EXPECT_EQ(go.movestogo, -1);
    EXPECT_EQ(go.depth, -1);
    EXPECT_EQ(go.mate, -1);
    EXPECT_EQ(go.nodes, -1);
    EXPECT_FALSE(go.infinite);
    EXPECT_FALSE(go.ponder);
    EXPECT_FALSE(engine::go_limits(go, false, false).node_is_limited);

    // Nothing after "go ": every limit stays unset, and the search is unlimited.
    engine::parse_go("", &go);
    // go still held 5.0 from the first parse, so this shows that parse_go() resets its result
    // before reading.
    EXPECT_DOUBLE_EQ(go.wtime, -1.0);
    EXPECT_EQ(go.depth, -1);
    engine::go_limits_t limits = engine::go_limits(go, false, false);
    EXPECT_FALSE(limits.time_is_limited);
    EXPECT_FALSE(limits.depth_is_limited);
    EXPECT_FALSE(limits.infinite);
}

TEST(EngineProtocolGo, MissingValueIsFatal) {
    // The last two entries cover a keyword that lacks its value after valid ones, and one followed
    // only by a blank.
    for (const char* args : {"wtime", "btime", "winc", "binc", "movetime", "movestogo", "depth",
                             "mate", "nodes", "infinite wtime 100 depth", "depth "}) {
        SCOPED_TRACE(args);
        engine::go_t go;
        EXPECT_EXIT(engine::parse_go(args, &go), ::testing::ExitedWithCode(1),
                    "^parse_go\\(\\): missing argument\n$");
    }
}

// The clock cases fit tmax = 0.95 * clock - 1 in seconds: 60 gives 56 and 10 gives 8.5. The total
// adds one increment for each move after the first, so 30 moves at 1 second give 8.5 + 29 = 37.5.
// The soft limit is total / moves. The hard limit is half the total, but not below the unstretched
// allocation nor above tmax: half of 37.5 is 18.75, cut to 8.5, while with one move half of 8.5 is
// raised to 8.5.
TEST(EngineProtocolGo, TimeAllocation) {
    // For "movetime" the hard limit is the time itself and the soft one five times that, so the
    // hard limit comes first. "mate 3" allows 2 * 3 - 1 = 5 plies, and a given depth replaces it,
    // even depth 0. The word "ponder" sets infinite while the clock limits are still worked out.
    const LimitCase cases[] = {
        // mtg 30, tmax 56, total 56: alloc 56/30, hard half the total.
        {"wtime 60000 btime 60000", false, false, true, 56.0 / 30, 28.0, false, 0, false},
        // Pondering stretches the allocation by a quarter.
        {"wtime 60000 btime 60000", false, true, true, 56.0 / 30 * 1.25, 28.0, false, 0, false},
        {"wtime 10000 winc 1000 movestogo 1", false, false, true, 8.5, 8.5, false, 0, false},
        // movestogo outside 1..30 counts as 30: total = 29 + 8.5.
        {"wtime 10000 winc 1000 movestogo 0", false, false, true, 37.5 / 30, 8.5, false, 0, false},
        {"wtime 10000 winc 1000 movestogo 40", false, false, true, 37.5 / 30, 8.5, false, 0, false},
        {"wtime 10000 winc 1000 movestogo 30", false, false, true, 37.5 / 30, 8.5, false, 0, false},
        {"wtime 10000 movestogo 10", false, false, true, 0.85, 4.25, false, 0, false},
        {"movetime 2000", false, false, true, 10.0, 2.0, false, 0, false},
        // movetime wins over the clocks.
        {"wtime 60000 movetime 500", false, false, true, 2.5, 0.5, false, 0, false},
        // Black to move takes btime and binc.
        {"wtime 60000 btime 10000 binc 1000 winc 5000 movestogo 1", true, false, true, 8.5, 8.5,
         false, 0, false},
        {"wtime 60000 winc 1000", true, false, false, 0, 0, false, 0, false},
        // A negative increment counts as none.
        {"wtime 60000 winc -5000", false, false, true, 56.0 / 30, 28.0, false, 0, false},
        // Under a second left: nothing to spend, but the time is limited.
        {"wtime 1000", false, false, true, 0.0, 0.0, false, 0, false},
        // The increment is no use when the clock itself is empty.
        {"wtime 0 winc 2000", false, false, true, 0.0, 0.0, false, 0, false},
        // A clock gone negative is no time at all, not "no limit".
        {"wtime -120 btime 30000", false, false, true, 0.0, 0.0, false, 0, false},
        {"btime -1 wtime 30000", true, false, true, 0.0, 0.0, false, 0, false},
        {"movetime -5", false, false, true, 0.0, 0.0, false, 0, false},
        {"depth 4", false, false, false, 0, 0, true, 4, false},
        {"mate 3", false, false, false, 0, 0, true, 5, false},
        {"depth 4 mate 3", false, false, false, 0, 0, true, 4, false},
        {"mate 3 depth 0", false, false, false, 0, 0, true, 0, false},
        {"infinite", false, false, false, 0, 0, false, 0, true},
        {"ponder wtime 60000", false, true, true, 56.0 / 30 * 1.25, 28.0, false, 0, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::string(c.args) + (c.black ? " (black)" : "") +
                     (c.ponder ? " (Ponder)" : ""));
        engine::go_limits_t limits = limits_of(c.args, c.black, c.ponder);
        EXPECT_EQ(limits.time_is_limited, c.time_is_limited);
        // Without a time limit the two values mean nothing here and are not compared.
        if (c.time_is_limited) {
            EXPECT_NEAR(limits.time_soft_limit, c.soft, 1e-9);
            EXPECT_NEAR(limits.time_hard_limit, c.hard, 1e-9);
        }
        EXPECT_EQ(limits.depth_is_limited, c.depth_is_limited);
        if (c.depth_is_limited) {
            EXPECT_EQ(limits.depth_limit, c.depth);
        }
        EXPECT_EQ(limits.infinite, c.infinite);
    }
}

TEST(EngineProtocolGo, HugeNumbersDoNotOverflow) {
    // Twice this mate number does not fit in an int, so the check below asks only for a limit that
    // is still positive.
    engine::go_limits_t limits = limits_of("mate 2147483647 movestogo 99999999999", false, false);
    EXPECT_TRUE(limits.depth_is_limited);
    EXPECT_GT(limits.depth_limit, 0);
    limits = limits_of("depth 99999999999", false, false);
    // A depth too large for an int is held at the largest int; cutting it to 32 bits would give
    // 1215752191.
    EXPECT_EQ(limits.depth_limit, 2147483647);
}

TEST(EngineProtocolSend, LinesEndInOneNewlineAndLongOnesAreCut) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Constructed before the stream is replaced, so that swap.out is the original one.
    StreamSwap swap;
    engine::pipefd_e2a_1_stream = out;
    engine::send("readyok");
    engine::send("bestmove %s ponder %s", "e2e4", "e7e5");
    const std::string long_text(10000, 'y');
    engine::send("info string %s", long_text.c_str());
    engine::send("uciok");
    // The engine must let go of the file before it is closed below. The destructor later assigns
    // the same pointer again, which changes nothing.
    engine::pipefd_e2a_1_stream = swap.out;

    std::rewind(out);
    std::string all;
    for (int c; (c = std::fgetc(out)) != EOF;) all += static_cast<char>(c);
    std::fclose(out);
    // The 12 is the length of "info string ", so the cut line has 4094 characters before its
    // newline, and "uciok" still starts on a new line.
    const std::string cut = "info string " + std::string(4094 - 12, 'y');
    EXPECT_EQ(all, "readyok\nbestmove e2e4 ponder e7e5\n" + cut + "\nuciok\n");
}

// The search's periodic check runs every waiting command and returns, without
// blocking, once nothing is waiting.
TEST(EngineProtocolEvent, RunsWaitingCommandsThenReturns) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* in = fdopen(fds[0], "r");
    ASSERT_NE(in, nullptr);
    // A buffered stream could take all the waiting commands out of the pipe in one read, and a
    // check of the descriptor would then find nothing although lines were still to be run.
    setvbuf(in, nullptr, _IONBF, 0);
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The answer to "uci" lists the options, so their table has to be set up first.
    engine::option_init();
    StreamSwap swap;
    engine::pipefd_a2e_0_stream = in;
    engine::pipefd_e2a_1_stream = out;

    EXPECT_FALSE(engine::input_available());
    engine::event(); // nothing waiting: must return at once
    // An unknown command, an empty line and "uci" wait together, and a single call of event() has
    // to work through all three.
    const std::string commands = "no such command\n\nuci\n";
    ASSERT_EQ(write(fds[1], commands.data(), commands.size()),
              static_cast<ssize_t>(commands.size()));
    EXPECT_TRUE(engine::input_available());
    engine::event();
    EXPECT_FALSE(engine::input_available());

    // Both streams are put back before their files are closed.
    engine::pipefd_a2e_0_stream = swap.in;
    engine::pipefd_e2a_1_stream = swap.out;
    // Closing the stream also closes fds[0], so only the write end is left to close by hand.
    std::fclose(in);
    close(fds[1]);
    std::rewind(out);
    std::string all;
    for (int c; (c = std::fgetc(out)) != EOF;) all += static_cast<char>(c);
    std::fclose(out);
    // The answer to "uci" has to start at position 0, so neither the unknown command nor the empty
    // line may print anything.
    EXPECT_EQ(
        all.rfind("id name VESK Chess 6.0.1\nid author VESK Chess team\noption name Hash ", 0), 0u);
    // "uciok\n" has six characters, so its last occurrence must be the very end of the output.
    EXPECT_EQ(all.size() - all.rfind("uciok\n"), 6u);
}

// After the first initialisation a new "Hash" of 4 or more allocates the table
// anew at that size; a smaller one is stored and leaves the table alone.
TEST(EngineProtocolSetOption, HashReallocatesFromFourUp) {
    engine_test_setup(); // initialised with "Hash" 4
    struct Case {
        const char* line;
        const char* stored;
        uint32_t entries;
    };
    // The order matters, because a row that leaves the table alone expects the size set by the row
    // before it: "2" keeps the 262147 of "4", and "0" and "junk" keep the 524291 of "8". The last
    // row shows that the table can shrink again.
    const Case cases[] = {
        {"setoption name Hash value 4", "4", 262147},
        {"setoption name Hash value 2", "2", 262147},
        {"setoption name hash value 8", "8", 524291},
        {"setoption name Hash value 0", "0", 524291},
        {"setoption name Hash value junk", "junk", 524291},
        {"setoption name Hash value 4", "4", 262147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        engine_input_line(c.line);
        engine::loop_step();
        EXPECT_STREQ(engine::option_get_string("Hash"), c.stored);
        EXPECT_EQ(engine::Trans.size, c.entries);
        // The sizes are a power of two plus 3, and the mask covers the power of two alone: 262147
        // - 3 = 262144, mask 262143.
        EXPECT_EQ(engine::Trans.mask, (c.entries - 3) - 1);
    }
}

// "ucinewgame" forgets what earlier searches stored; other lines leave it.
TEST(EngineProtocolNewGame, ClearsTheTranspositionTable) {
    engine_test_setup();
    const uint64_t key = 0x123456789abcdef0ULL;
    int move, min_depth, max_depth, min_value, max_value;
    // Puts in an entry with move 0x1234 under the key, which both lookups below search for.
    engine::trans_store(&engine::Trans, key, 0x1234, 5, 10, 10);
    // The extra letter checks that the command is compared as a whole and not as a prefix.
    engine_input_line("ucinewgamex");
    engine::loop_step();
    // Finding the entry here proves that it was stored, so its absence after "ucinewgame" can be
    // put down to that command.
    EXPECT_TRUE(engine::trans_retrieve(&engine::Trans, key, &move, &min_depth, &max_depth,
                                       &min_value, &max_value));
    EXPECT_EQ(move, 0x1234);
    engine_input_line("ucinewgame");
    engine::loop_step();
    EXPECT_FALSE(engine::trans_retrieve(&engine::Trans, key, &move, &min_depth, &max_depth,
                                        &min_value, &max_value));
}
