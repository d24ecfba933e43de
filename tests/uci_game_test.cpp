// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games through the UCI protocol: the program plays both sides from a few
// openings until the game ends or a move cap, and every answer must be a legal
// move of the position it was given, checked with the engine's own generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"
#include "engine/search.h"
#include "support/process.h"

using zz_test::Process;

namespace {

constexpr double Answer = zz_test::SearchSeconds;

struct Game {
    const char* name;
    const char* fen;
    const char* go; // the "go" line of every move; "clock" for running clocks
    int max_plies;
};

enum class End { Mate, Stalemate, Draw, Cap };

// Plays one game; returns how it ended. Failures are reported through gtest.
End play(const Game& game) {
    Process engine({"--uci"});
    EXPECT_TRUE(engine.write_line("uci"));
    EXPECT_TRUE(engine.read_until("uciok", Answer));
    engine.write_line("setoption name OwnBook value false");
    engine.write_line("ucinewgame");

    engine::board_t board;
    engine::board_from_fen(&board, game.fen);
    std::string moves;
    // Running clocks in ms: each side has 3 s and 50 ms a move; the engine's own
    // report of its thinking time is charged, so the test does not time anything.
    long clock[2] = {3000, 3000};
    End end = End::Cap;

    for (int ply = 0; ply < game.max_plies; ply++) {
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        if (legal->size == 0) {
            end = engine::board_is_check(&board) ? End::Mate : End::Stalemate;
            break;
        }
        if (engine::board_is_repetition(&board)) {
            end = End::Draw;
            break;
        }

        engine.write_line("position fen " + std::string(game.fen) +
                          (moves.empty() ? "" : " moves" + moves));
        std::string go = game.go;
        if (go == "clock")
            go = "wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
                 " winc 50 binc 50";
        engine.write_line("go " + go);
        auto lines = engine.read_until("bestmove", Answer);
        if (!lines) {
            ADD_FAILURE() << game.name << ": no answer at ply " << ply << " after" << moves;
            return end;
        }

        // Charge the time the engine says it used; it must stay inside its clock.
        long used = -1;
        for (const std::string& line : *lines)
            if (line.rfind("info time ", 0) == 0) used = std::stol(line.substr(10));
        if (game.go == std::string("clock")) {
            EXPECT_GE(used, 0) << game.name;
            EXPECT_LT(used, clock[board.turn]) << game.name << " lost on time at ply " << ply;
            clock[board.turn] += 50 - used;
            // A clock run low stays at half a second: the engine then plays one ply
            // deep, and a loaded machine cannot make that look like a loss on time.
            if (clock[board.turn] < 500) clock[board.turn] = 500;
        }

        const std::string& answer = lines->back();
        const std::string text = answer.substr(9, answer.find(' ', 9) - 9);
        const int move = engine::move_from_string(text.c_str(), &board);
        if (move == engine::MoveNone || !engine::list_contain(legal, move)) {
            ADD_FAILURE() << game.name << ": illegal answer \"" << answer << "\" at ply " << ply
                          << " after" << moves;
            return end;
        }
        engine::undo_t undo[1];
        engine::move_do(&board, move, undo);
        moves += " " + text;
    }

    // A finished game gets the null move as its answer.
    if (end == End::Mate || end == End::Stalemate) {
        engine.write_line("position fen " + std::string(game.fen) + " moves" + moves);
        engine.write_line("go depth 3");
        auto lines = engine.read_until("bestmove", Answer);
        EXPECT_TRUE(lines && lines->back() == "bestmove 0000") << game.name;
    }
    engine.write_line("quit");
    EXPECT_EQ(engine.wait(Answer), 0) << game.name;
    return end;
}

TEST(UciGame, WholeGamesOnlyLegalMoves) {
    engine::engine_tables_init();
    const Game games[] = {
        {"open game, depth 3", engine::StartFen, "depth 3", 160},
        {"sicilian, running clocks", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         "clock", 100},
        {"castling both ways, depth 2",
         "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1", "depth 2", 160},
        {"promotions and en passant, short clock", "8/2p1k1P1/8/1P6/8/8/1p2K1p1/8 w - - 0 1",
         "wtime 500 btime 500", 120},
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.name);
        play(game);
    }
}

TEST(UciGame, GameEndsInMateAndIsAnsweredWithTheNullMove) {
    engine::engine_tables_init();
    // White mates in a few moves; the loser's last answers must still be legal.
    const Game game = {"mate", "1k6/8/2K5/8/8/8/8/3Q4 w - - 0 1", "depth 5", 40};
    EXPECT_EQ(play(game), End::Mate);
}

// Under a short fixed time a whole check interval would make the answer late:
// near the hard limit the next check is brought forward, at the speed so far.
TEST(UciGame, PeriodicCheckComesSoonerNearTheHardLimit) {
    const struct {
        double time, hard;
        long long nodes;
        int expected;
    } cases[] = {
        {0.0, 0.1, 0, 10000},         // nothing measured yet: the full interval
        {0.05, 0.1, 50000, 10000},    // 50000 nodes to go at 1M nodes a second
        {0.095, 0.1, 95000, 5000},    // 5 ms to go: 5000 nodes
        {0.58, 0.6, 100000, 3448},    // a slower search: 20 ms at 172k nodes a second
        {0.0999, 0.1, 99900, 1000},   // a few nodes to go: no fewer than a tenth
        {0.2, 0.1, 200000, 1000},     // past the limit (first iteration): a tenth
        {10.0, 28.0, 10000000, 10000} // a long game: the full interval
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " s of " + std::to_string(c.hard));
        EXPECT_NEAR(engine::search_check_nodes(c.time, c.hard, c.nodes), c.expected, 1);
    }
}

// The referee tool: its own checks must see the faults of a broken engine.
class Referee : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "zz_selfplay_XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        for (const std::string& file : files_) std::remove(file.c_str());
        rmdir(dir_.c_str());
    }

    // A shell engine that answers the handshake and every "go" with the action.
    std::string fake_engine(const std::string& name, const std::string& on_go) {
        const std::string path = dir_ + "/" + name;
        std::ofstream out(path);
        out << "#!/bin/sh\n"
               "while read line; do\n"
               "  case \"$line\" in\n"
               "    uci) echo uciok ;;\n"
               "    isready) echo readyok ;;\n"
               "    go*) "
            << on_go
            << " ;;\n"
               "    quit) exit 0 ;;\n"
               "  esac\n"
               "done\n";
        out.close();
        chmod(path.c_str(), 0755);
        files_.push_back(path);
        return path;
    }

    // Runs the referee; its exit status, and its output in *output.
    int run(const std::vector<std::string>& args, std::string* output) {
        zz_test::ProcessOptions options;
        options.program = ZZ_BUILD_DIR "/selfplay";
        Process referee(args, options);
        output->clear();
        for (const std::string& line : referee.read_all(Answer)) *output += line + "\n";
        return referee.wait(Answer);
    }

    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(Referee, GamesOfTheRealEngineAreCleanAndCounted) {
    std::string out;
    EXPECT_EQ(run({"--games", "2", "--depth", "2", "--max-plies", "30", "--seed", "3"}, &out), 0)
        << out;
    EXPECT_NE(out.find("game 1: engine 0 (White) vs engine 1 (Black)"), std::string::npos) << out;
    EXPECT_NE(out.find("game 2: engine 1 (White) vs engine 0 (Black)"), std::string::npos) << out;
    EXPECT_NE(out.find("games 2: "), std::string::npos) << out;
    EXPECT_NE(out.find("losses on time 0, illegal moves 0, crashes or hangs 0"), std::string::npos)
        << out;
}

TEST_F(Referee, SeesIllegalMovesLossesOnTimeAndDeadEngines) {
    const struct {
        const char* name;
        const char* on_go;
        const char* clock;
        const char* summary;
        const char* incident;
    } cases[] = {
        // e2e4 is White's move; Black then answers with it too.
        {"illegal", "echo bestmove e2e4", "10000", "illegal moves 1",
         "Black engine 1 illegal \"bestmove e2e4\" at ply 1"},
        // Three times its 100 ms clock: lost whatever the machine's load.
        {"slow", "sleep 0.3; echo bestmove e2e4", "100", "losses on time 1",
         "White engine 0 lost on time at ply 0"},
        {"dead", "exit 0", "10000", "crashes or hangs 1", "White engine 0 gave no answer at ply 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string engine = fake_engine(c.name, c.on_go);
        std::string out;
        EXPECT_EQ(run({"--engine", engine, "--games", "1", "--opening-plies", "0", "--time",
                       c.clock, "--inc", "0"},
                      &out),
                  1)
            << out;
        EXPECT_NE(out.find(c.summary), std::string::npos) << out;
        EXPECT_NE(out.find(c.incident), std::string::npos) << out;
    }
}

} // namespace
