// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's search through the UCI protocol: held answers under "go
// infinite" and "go ponder", "stop" and "ponderhit", the null move when there
// is nothing to play, clock handling and the engine's own book.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/protocol.h"
#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::split_words;

namespace {

// Generous: the machine may be loaded and the build sanitized.
constexpr double Answer = zz_test::SearchSeconds;
// How long to watch for an answer that must not come. Waiting longer can
// never make such a test fail wrongly; it only makes it slower.
constexpr double Quiet = 1.0;

class UciSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine.write_line("uci"));
        ASSERT_TRUE(engine.read_until("uciok", Answer)) << "no handshake";
    }
    void TearDown() override {
        engine.write_line("quit");
        EXPECT_EQ(engine.wait(Answer), 0);
    }

    void send(const std::string& line) { ASSERT_TRUE(engine.write_line(line)) << line; }

    // The "bestmove" line, or "" if none comes in time.
    std::string best_move(double timeout = Answer) {
        auto lines = engine.read_until("bestmove", timeout);
        if (!lines) return "";
        seen.insert(seen.end(), lines->begin(), lines->end());
        return lines->back();
    }

    void expect_no_answer() {
        auto lines = engine.read_until("bestmove", Quiet);
        EXPECT_FALSE(lines) << "answered too early: " << (lines ? lines->back() : "");
        seen.insert(seen.end(), engine.lines_read().begin(), engine.lines_read().end());
    }

    // The time the engine reports in its closing statistics line, in ms; -1 if none.
    long closing_time() const {
        long time = -1;
        for (const std::string& line : seen)
            if (line_matches(line, "info time %d nodes %d nps %d cpuload %d"))
                time = std::stol(split_words(line)[2]);
        return time;
    }

    Process engine{{"--uci"}};
    std::vector<std::string> seen;
};

const char* const MoveAndPonder = "bestmove %m ponder %m";
// A search of one ply may have no reply to suggest.
bool move_maybe_ponder(const std::string& line) {
    return line_matches(line, "bestmove %m") || line_matches(line, "bestmove %m ponder %m");
}

TEST_F(UciSearch, InfiniteAnswersOnlyAfterStop) {
    send("setoption name OwnBook value false");
    send("position startpos moves e2e4 e7e5");
    send("go infinite");
    expect_no_answer();
    // Commands are still served while the search runs.
    send("isready");
    EXPECT_TRUE(engine.read_until("readyok", Answer));
    send("stop");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
}

TEST_F(UciSearch, StopAtOnceStillCompletesTheFirstIteration) {
    send("setoption name OwnBook value false");
    send("position startpos moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4");
    send("go infinite");
    send("stop");
    EXPECT_TRUE(move_maybe_ponder(best_move()));
    bool first_done = false;
    for (const std::string& line : seen)
        first_done =
            first_done || line_matches(line, "info depth 1 seldepth %d time %d nodes %d nps %d");
    EXPECT_TRUE(first_done);
}

// The rate of a search shorter than a second is its real one, not 0: every line
// with nodes and a measurable time gives nodes / time (the time is rounded to ms).
TEST_F(UciSearch, ShortSearchReportsItsRealRate) {
    send("setoption name OwnBook value false");
    send("position startpos moves e2e4 e7e5");
    send("go depth 7");
    EXPECT_TRUE(move_maybe_ponder(best_move()));
    int checked = 0;
    for (const std::string& line : seen) {
        const bool iteration =
            line_matches(line, "info depth %d seldepth %d time %d nodes %d nps %d");
        const bool closing = line_matches(line, "info time %d nodes %d nps %d cpuload %d");
        if (!iteration && !closing) continue;
        const std::vector<std::string> w = split_words(line);
        const size_t at = iteration ? 6 : 2; // the time's value
        const double time = std::stod(w[at]);
        const double nodes = std::stod(w[at + 2]);
        const double nps = std::stod(w[at + 4]);
        if (time < 5 || nodes == 0) continue;
        checked++;
        EXPECT_GE(nps, nodes * 1000.0 / (time + 1.0) - 1.0) << line;
        EXPECT_LE(nps, nodes * 1000.0 / (time - 1.0) + 1.0) << line;
    }
    EXPECT_GE(checked, 1);
}

TEST_F(UciSearch, PeriodicLinesAtMostOncePerSecondWithTheFillLine) {
    send("setoption name OwnBook value false");
    send("position startpos moves e2e4 c7c5");
    send("go infinite");
    // Watch the running search for a while; the answer must not come meanwhile.
    auto lines = engine.read_until("bestmove", 3.5);
    EXPECT_FALSE(lines);
    std::vector<std::string> watched = engine.lines_read();
    send("stop");
    best_move();
    long last = -1000;
    int periodic = 0;
    for (size_t i = 0; i < watched.size(); i++) {
        if (!line_matches(watched[i], "info time %d nodes %d nps %d cpuload %d")) continue;
        periodic++;
        const long time = std::stol(split_words(watched[i])[2]);
        EXPECT_GE(time, last + 1000) << watched[i];
        last = time;
        if (i + 1 < watched.size()) {
            EXPECT_TRUE(line_matches(watched[i + 1], "info hashfull %d")) << watched[i + 1];
        }
    }
    EXPECT_GE(periodic, 1);
}

TEST_F(UciSearch, SingleMoveUnderInfiniteIsHeldUntilStop) {
    // Ka8-a7 is forced; the short search ends by itself but must not answer.
    send("position fen k7/2K5/8/8/8/8/8/1R6 b - - 0 1");
    send("go infinite");
    expect_no_answer();
    for (const std::string& line : seen)
        EXPECT_EQ(line.find("info depth 5"), std::string::npos) << line;
    send("stop");
    EXPECT_EQ(best_move(), "bestmove a8a7 ponder b1a1");
}

TEST_F(UciSearch, PonderhitTurnsPonderingIntoATimedSearch) {
    send("setoption name OwnBook value false");
    send("position startpos moves d2d4");
    send("go ponder wtime 3000 btime 3000");
    expect_no_answer();
    send("ponderhit");
    // Black's 3 seconds now count: the answer comes by itself.
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));

    // A ponder search told to stop answers too.
    send("position startpos moves d2d4 d7d5");
    send("go ponder wtime 3000 btime 3000");
    expect_no_answer();
    send("stop");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
}

TEST_F(UciSearch, NothingToPlayAnswersTheNullMove) {
    const char* positions[] = {
        "position fen R6k/6pp/8/8/8/8/8/K7 b - - 0 1", // mated
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", // stalemate
    };
    for (const char* position : positions) {
        send(position);
        send("go depth 5");
        EXPECT_EQ(best_move(), "bestmove 0000") << position;
        send("go wtime 1000 btime 1000");
        EXPECT_EQ(best_move(), "bestmove 0000") << position;
    }
    // After a real search with a ponder move, the null answer carries no stale ponder move
    // (a move out of the book would come without one).
    send("setoption name OwnBook value false");
    send("position startpos");
    send("go depth 3");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    send(positions[0]);
    send("go infinite");
    expect_no_answer();
    send("stop");
    EXPECT_EQ(best_move(), "bestmove 0000");
}

// How long a search takes depends on the machine and its load; what the
// engine decides on its own clock does not. A clock of about a second or less
// leaves nothing to spend (EngineProtocolGo.TimeAllocation has the figures),
// so the search ends with its first iteration, which is always completed.
TEST_F(UciSearch, ShortClocksSearchOnlyTheFirstIteration) {
    send("setoption name OwnBook value false");
    const struct {
        const char* clock;
        bool first_only;
    } cases[] = {
        {"wtime 1000 btime 1000", true},
        {"wtime 300 btime 300", true},
        {"wtime 1 btime 1", true},
        {"wtime 0 btime 0", true},
        {"wtime 1052 btime 1052 winc 0 binc 0 movestogo 1", true},
        // 425 ms to spend: more than one iteration, still a timed answer.
        {"wtime 1500 btime 1500 winc 0 binc 0 movestogo 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        seen.clear();
        send("position startpos moves g1f3 d7d5 c2c4");
        send(std::string("go ") + c.clock);
        EXPECT_TRUE(move_maybe_ponder(best_move()));
        EXPECT_GE(closing_time(), 0);
        bool first = false, later = false;
        for (const std::string& line : seen) {
            first = first || line_matches(line, "info depth 1 seldepth %d time %d nodes %d nps %d");
            later = later || line.rfind("info depth 2", 0) == 0;
        }
        EXPECT_TRUE(first);
        if (c.first_only) {
            EXPECT_FALSE(later);
        }
    }
}

TEST_F(UciSearch, MovetimeIsMillisecondsNotZero) {
    send("setoption name OwnBook value false");
    send("position startpos");
    send("go movetime 500");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    // The search used its half second: it did not stop after the first iteration.
    EXPECT_GE(closing_time(), 500);
    bool deeper = false;
    for (const std::string& line : seen) deeper = deeper || line.rfind("info depth 3", 0) == 0;
    EXPECT_TRUE(deeper);
}

// A one-entry book for the start position: e2e4.
std::string write_start_book() {
    const std::string path =
        ::testing::TempDir() + "uci_search_book_" + std::to_string(getpid()) + ".bin";
    // The start position's key from the engine's own model, and e2e4 in book coding.
    engine::engine_tables_init();
    engine::board_t start;
    engine::board_from_fen(&start, engine::StartFen);
    const uint64_t key = start.key;
    unsigned char entry[16] = {};
    for (int i = 0; i < 8; i++) entry[i] = static_cast<unsigned char>(key >> (56 - 8 * i));
    entry[8] = static_cast<unsigned char>(((12 << 6) | 28) >> 8);
    entry[9] = static_cast<unsigned char>((12 << 6) | 28);
    entry[11] = 1;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return path;
    EXPECT_EQ(std::fwrite(entry, 1, 16, file), 16u);
    std::fclose(file);
    return path;
}

TEST_F(UciSearch, OwnBookAnswersAtOnceButNotWhenPondering) {
    const std::string path = write_start_book();
    send("setoption name BookFile value " + path);
    send("isready");
    ASSERT_TRUE(engine.read_until("readyok", Answer));
    send("position startpos");
    send("go wtime 60000 btime 60000");
    EXPECT_EQ(best_move(), "bestmove e2e4");
    bool book_line = false;
    for (const std::string& line : seen)
        book_line =
            book_line ||
            line_matches(line, "info depth 1 seldepth 0 score cp 1 time %d nodes 0 pv e2e4");
    EXPECT_TRUE(book_line);

    // Pondering and infinite analysis search instead.
    send("go infinite");
    expect_no_answer();
    send("stop");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    std::remove(path.c_str());
}

TEST_F(UciSearch, BookIsFixedAtTheFirstInitialisation) {
    const std::string path = write_start_book();
    // Off at the first "isready": no book is opened, and switching it on later finds none.
    send("setoption name OwnBook value false");
    send("setoption name BookFile value " + path);
    send("isready");
    ASSERT_TRUE(engine.read_until("readyok", Answer));
    send("setoption name OwnBook value true");
    send("position startpos");
    send("go depth 3");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    std::remove(path.c_str());
}

TEST_F(UciSearch, MissingBookFileIsNoError) {
    send("setoption name BookFile value no/such/book.bin");
    send("isready");
    ASSERT_TRUE(engine.read_until("readyok", Answer));
    send("position startpos");
    send("go depth 3");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    EXPECT_EQ(engine.error_output(), "");
}

TEST_F(UciSearch, DepthAndMateLimitTheIterations) {
    send("setoption name OwnBook value false");
    send("position startpos moves e2e4");
    send("go depth 4");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    int deepest = 0;
    for (const std::string& line : seen)
        if (line_matches(line, "info depth %d")) deepest = std::stoi(split_words(line)[2]);
    EXPECT_EQ(deepest, 4);

    // "mate 2" searches 3 plies: enough for the mate, and no further.
    seen.clear();
    send("position fen kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    send("go mate 2");
    EXPECT_TRUE(line_matches(best_move(), "bestmove a1a6 ponder %m"));
    deepest = 0;
    bool mate_line = false;
    for (const std::string& line : seen) {
        if (line_matches(line, "info depth %d")) deepest = std::stoi(split_words(line)[2]);
        mate_line = mate_line || (line.find(" score mate 2 ") != std::string::npos);
    }
    EXPECT_EQ(deepest, 3);
    EXPECT_TRUE(mate_line);
}

TEST_F(UciSearch, BareGoSearchesWithoutLimitsUntilStop) {
    // Client libraries start an open-ended analysis with the word alone.
    send("setoption name OwnBook value false");
    send("position startpos moves e2e4 e7e5");
    send("go");
    expect_no_answer();
    send("isready");
    EXPECT_TRUE(engine.read_until("readyok", Answer));
    send("stop");
    EXPECT_TRUE(line_matches(best_move(), MoveAndPonder));
    bool searched = false;
    for (const std::string& line : seen)
        searched =
            searched || line_matches(line, "info depth 2 seldepth %d time %d nodes %d nps %d");
    EXPECT_TRUE(searched);

    // Not an infinite search: with a single legal move it ends, and answers, by itself.
    send("position fen k7/2K5/8/8/8/8/8/1R6 b - - 0 1");
    send("go");
    EXPECT_TRUE(line_matches(best_move(), "bestmove a8a7 ponder? %m?"));
}

TEST_F(UciSearch, NodeLimitEndsTheSearchOnTheCount) {
    send("setoption name OwnBook value false");
    const long long limits[] = {1000, 4000, 25000, 150000, 600000};
    for (long long limit : limits) {
        seen.clear();
        send("ucinewgame");
        send("position startpos moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4");
        send("go nodes " + std::to_string(limit));
        EXPECT_TRUE(move_maybe_ponder(best_move())) << limit;
        long long counted = -1;
        for (const std::string& line : seen)
            if (line_matches(line, "info time %d nodes %d nps %d cpuload %d"))
                counted = std::stoll(split_words(line)[4]);
        // The closing statistics line: the limit, give or take a node of the root.
        EXPECT_GE(counted, limit) << limit;
        EXPECT_LE(counted, limit + limit / 50) << limit;
    }
}

} // namespace
