// SPDX-License-Identifier: GPL-3.0-or-later
// The search on several threads through the UCI protocol: legal answers at every
// thread count, on "stop", under a time and a node limit, at mate and stalemate,
// pondering, a change of "Threads" between games and during a search, bad
// values, and "quit" while the helpers search. The verdicts never depend on the
// machine's number of cores: more threads than cores still search and answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"
#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::ProcessOptions;
using zz_test::split_words;

namespace {

// Generous: the machine may be loaded and the build sanitized.
constexpr double Answer = 120.0;

const char* const Middlegame =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

class UciThreads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine::engine_tables_init(); }

    void SetUp() override {
        ASSERT_TRUE(engine.write_line("uci"));
        ASSERT_TRUE(engine.read_until("uciok", Answer)) << "no handshake";
        send("setoption name OwnBook value false");
    }
    void TearDown() override {
        engine.write_line("quit");
        EXPECT_EQ(engine.wait(Answer), 0);
    }

    void send(const std::string& line) { ASSERT_TRUE(engine.write_line(line)) << line; }

    void threads(int count) { send("setoption name Threads value " + std::to_string(count)); }

    // The lines up to "bestmove"; empty if none comes in time.
    std::vector<std::string> answer() {
        auto lines = engine.read_until("bestmove", Answer);
        return lines ? *lines : std::vector<std::string>{};
    }

    // Whether the answer's move (and its ponder move) are legal in the position.
    static bool legal_answer(const std::string& fen, const std::string& line) {
        const std::vector<std::string> words = split_words(line);
        if (words.size() < 2 || words[0] != "bestmove") return false;
        engine::board_t board;
        engine::board_from_fen(&board, fen.c_str());
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        const int move = engine::move_from_string(words[1].c_str(), &board);
        if (move == engine::MoveNone || !engine::list_contain(legal, move)) return false;
        if (words.size() == 2) return true;
        if (words.size() != 4 || words[2] != "ponder") return false;
        engine::undo_t undo[1];
        engine::move_do(&board, move, undo);
        engine::gen_legal_moves(legal, &board);
        const int ponder = engine::move_from_string(words[3].c_str(), &board);
        return ponder != engine::MoveNone && engine::list_contain(legal, ponder);
    }

    // The node count of the closing statistics line; -1 if there is none.
    static long long closing_nodes(const std::vector<std::string>& lines) {
        long long nodes = -1;
        for (const std::string& line : lines)
            if (line_matches(line, "info time %d nodes %d nps %d cpuload %d"))
                nodes = std::stoll(split_words(line)[4]);
        return nodes;
    }

    Process engine{{"--uci"}};
};

TEST_F(UciThreads, LegalAnswerAtEveryThreadCount) {
    for (int count : {1, 2, 4, 8}) {
        SCOPED_TRACE("Threads " + std::to_string(count));
        threads(count);
        for (const char* fen : {engine::StartFen, Middlegame}) {
            send(std::string("position fen ") + fen);
            send("go depth 8");
            const std::vector<std::string> lines = answer();
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(legal_answer(fen, lines.back())) << lines.back();
            // The last iteration reported is the one asked for.
            bool depth_8 = false;
            for (const std::string& line : lines)
                depth_8 = depth_8 || line_matches(line, "info depth 8 seldepth %d time %d nodes "
                                                        "%d nps %d");
            EXPECT_TRUE(depth_8);
        }
    }
}

TEST_F(UciThreads, StopTimeAndNodeLimitsEndTheSearch) {
    threads(4);
    send(std::string("position fen ") + Middlegame);
    send("go infinite");
    send("isready");
    ASSERT_TRUE(engine.read_until("readyok", Answer));
    send("stop");
    std::vector<std::string> lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer(Middlegame, lines.back())) << lines.back();

    send("go movetime 300");
    lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer(Middlegame, lines.back())) << lines.back();

    // The limit holds for the nodes of all threads together.
    constexpr long long Limit = 300000;
    send("go nodes " + std::to_string(Limit));
    lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer(Middlegame, lines.back())) << lines.back();
    const long long nodes = closing_nodes(lines);
    EXPECT_GE(nodes, Limit);
    EXPECT_LE(nodes, Limit + 60000);
}

TEST_F(UciThreads, MateStalemateAndMateInOne) {
    threads(4);
    struct Case {
        const char* fen;
        const char* best;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "bestmove 0000"}, // mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "bestmove 0000"},    // stalemate
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "bestmove a1a8"}, // mate in one
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "bestmove h1h8"},     // mate in one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        send(std::string("position fen ") + c.fen);
        send("go depth 6");
        const std::vector<std::string> lines = answer();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(split_words(lines.back())[0] + " " + split_words(lines.back())[1], c.best);
        if (std::string(c.best) != "bestmove 0000") {
            bool mate = false;
            for (const std::string& line : lines)
                mate = mate || line.find(" score mate 1 ") != std::string::npos;
            EXPECT_TRUE(mate);
        }
    }
}

TEST_F(UciThreads, PonderThenPonderhit) {
    threads(4);
    const std::string position = "position startpos moves e2e4 e7e5 g1f3";
    send(position);
    send("go ponder wtime 5000 btime 5000");
    send("isready");
    ASSERT_TRUE(engine.read_until("readyok", Answer));
    EXPECT_FALSE(engine.read_until("bestmove", 0.5)) << "a ponder search answers only later";
    send("ponderhit");
    const std::vector<std::string> lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
                             lines.back()))
        << lines.back();
}

TEST_F(UciThreads, ThreadsChangedBetweenGamesAndDuringASearch) {
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    for (int count : {4, 1, 3, 2}) {
        SCOPED_TRACE("Threads " + std::to_string(count));
        threads(count);
        send("ucinewgame");
        send("position startpos moves e2e4");
        send("go depth 7");
        const std::vector<std::string> lines = answer();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(legal_answer(after_e4, lines.back())) << lines.back();
    }
    // A new count during a search is kept for the next one.
    send("go infinite");
    threads(5);
    send("stop");
    ASSERT_FALSE(answer().empty());
    send("uci");
    auto handshake = engine.read_until("uciok", Answer);
    ASSERT_TRUE(handshake);
    bool shown = false;
    for (const std::string& line : *handshake)
        shown = shown || line == "option name Threads type spin default 5 min 1 max 256";
    EXPECT_TRUE(shown);
    send("go depth 6");
    const std::vector<std::string> lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer(after_e4, lines.back())) << lines.back();
}

// Threads started by the "go" that follows at once must join that very search:
// helpers that counted searches only from their own first moment missed it, and
// the answer never came.
TEST_F(UciThreads, ThreadsStartedJustBeforeASearchJoinIt) {
    constexpr int Rounds = 40;
    std::string burst;
    for (int i = 0; i < Rounds; i++)
        burst += "setoption name Threads value " + std::string(i % 2 == 0 ? "6" : "1") +
                 "\nposition startpos\ngo depth 2\n";
    ASSERT_TRUE(engine.write(burst));
    for (int i = 0; i < Rounds; i++) {
        SCOPED_TRACE("search " + std::to_string(i + 1));
        const std::vector<std::string> lines = answer();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(legal_answer(engine::StartFen, lines.back())) << lines.back();
    }
}

TEST_F(UciThreads, BadThreadCountsAreHeldOrRefusedWithAWord) {
    struct Case {
        const char* value;
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"0", "info string Threads 0 is out of range 1..256; using 1", "1"},
        {"100000", "info string Threads 100000 is out of range 1..256; using 256", "256"},
        {"abc", "info string Threads \"abc\" is not a number; it stays 256", "256"},
        {"-3", "info string Threads -3 is out of range 1..256; using 1", "1"},
        {"2x", "info string Threads \"2x\" is not a number; it stays 1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        send(std::string("setoption name Threads value ") + c.value);
        send("isready");
        auto lines = engine.read_until("readyok", Answer);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->size(), 2u);
        EXPECT_EQ(lines->front(), c.message);
        send("uci");
        auto handshake = engine.read_until("uciok", Answer);
        ASSERT_TRUE(handshake);
        std::string shown;
        for (const std::string& line : *handshake)
            if (line.rfind("option name Threads ", 0) == 0) shown = line;
        EXPECT_EQ(shown, std::string("option name Threads type spin default ") + c.shown +
                             " min 1 max 256");
    }
    // 256 threads were started and ended again: the engine still answers.
    threads(2);
    send("position startpos");
    send("go depth 5");
    const std::vector<std::string> lines = answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_answer(engine::StartFen, lines.back())) << lines.back();
}

// "quit", or the end of the input, while the helpers search ends the process at
// once with status 0.
TEST(UciThreadsEnd, QuitAndEndOfInputDuringAThreadedSearch) {
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        Process engine({"--uci"});
        for (const char* line :
             {"setoption name OwnBook value false", "setoption name Threads value 4",
              "position startpos", "go infinite", "isready"})
            ASSERT_TRUE(engine.write_line(line));
        ASSERT_TRUE(engine.read_until("readyok", Answer));
        if (quit) {
            ASSERT_TRUE(engine.write_line("quit"));
        } else {
            engine.close_input();
        }
        EXPECT_EQ(engine.wait(Answer), 0);
        EXPECT_EQ(engine.error_output(), "");
    }
}

// A "Hash" that cannot be allocated leaves the old table and says so. The
// process is held to 2 GB of address space, so 4096 MB cannot be had on any
// machine; the sanitizers need far more address space than that.
TEST(UciThreadsEnd, HashBeyondTheMemoryKeepsTheOldTable) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more than the address-space limit";
#endif
    ProcessOptions options;
    options.program = "/bin/sh";
    Process engine({"-c", "ulimit -v 2000000 && exec \"$0\" --uci", ZZ_BUILD_DIR "/zeruzariz"},
                   options);
    for (const char* line : {"setoption name OwnBook value false", "setoption name Hash value 32",
                             "isready", "setoption name Hash value 4096", "isready"})
        ASSERT_TRUE(engine.write_line(line));
    auto lines = engine.read_until("readyok", Answer);
    ASSERT_TRUE(lines);
    lines = engine.read_until("readyok", Answer);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{
                          "info string Hash 4096 MB cannot be allocated; the table keeps its 32 MB",
                          "readyok"}));
    ASSERT_TRUE(engine.write_line("uci"));
    auto handshake = engine.read_until("uciok", Answer);
    ASSERT_TRUE(handshake);
    EXPECT_TRUE(handshake->size() > 2 &&
                (*handshake)[2] == "option name Hash type spin default 32 min 4 max 65536");
    ASSERT_TRUE(engine.write_line("position startpos"));
    ASSERT_TRUE(engine.write_line("go depth 5"));
    auto answer = engine.read_until("bestmove", Answer);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(line_matches(answer->back(), "bestmove %m ponder %m")) << answer->back();
    ASSERT_TRUE(engine.write_line("quit"));
    EXPECT_EQ(engine.wait(Answer), 0);
}

} // namespace
