// SPDX-License-Identifier: GPL-3.0-or-later
// The program in xboard mode as GUIs drive it, with their exact lines: a variant the engine
// cannot play, and time controls changed between games. The adapter's log shows what
// reached the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::ProcessOptions;

namespace {

using Lines = std::vector<std::string>;

constexpr double Answer = zz_test::SearchSeconds;

// A scratch folder with a configuration that logs and keeps the engine's book off.
class XboardClient : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zz_xboard_client_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::ofstream(dir_ + "/zeruzariz.ini")
            << "Log = true\nLogFile = adapter.log\n[engine]\nOwnBook = false\n";
        ProcessOptions options;
        options.cwd = dir_;
        program_ = std::make_unique<Process>(std::vector<std::string>{"--xboard"}, options);
        send("xboard");
        send("protover 2");
        ASSERT_TRUE(program_->read_until("feature done=1", Answer)) << "no handshake";
    }
    void TearDown() override {
        if (program_) {
            send("quit");
            EXPECT_EQ(program_->wait(Answer), 0);
        }
        const std::string command = "rm -rf '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }

    void send(const std::string& line) { ASSERT_TRUE(program_->write_line(line)) << line; }

    // The lines the program wrote before the answer to a fresh ping.
    Lines sync() {
        const std::string pong = "pong " + std::to_string(++ping_);
        send("ping " + std::to_string(ping_));
        auto lines = program_->read_until(pong, zz_test::AnswerSeconds);
        if (!lines) {
            ADD_FAILURE() << "no " << pong << "; the program wrote:\n" << program_->last_output();
            return {};
        }
        Lines replies;
        for (const std::string& line : *lines)
            if (line.rfind("pong ", 0) != 0 && line.rfind("TimeLimit[", 0) != 0)
                replies.push_back(line);
        return replies;
    }

    // The engine's move, "" if none came.
    std::string engine_move() {
        auto lines = program_->read_until("move ", Answer);
        return lines ? lines->back().substr(5) : "";
    }

    // The lines sent to the engine so far, from the log.
    Lines sent_to_engine() const {
        std::ifstream log(dir_ + "/adapter.log");
        Lines sent;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("> ENGINE ", 0) == 0) sent.push_back(line.substr(9));
        return sent;
    }

    std::string last_go() const {
        std::string go;
        for (const std::string& line : sent_to_engine())
            if (line.rfind("go ", 0) == 0) go = line;
        return go;
    }

    std::string dir_;
    std::unique_ptr<Process> program_;
    int ping_ = 0;
};

TEST_F(XboardClient, VariantTheEngineCannotPlayIsRefusedAndPlayStaysNormal) {
    const struct {
        const char* line;
        Lines replies;
    } cases[] = {
        {"variant fischerandom", {"Error (unsupported variant): variant fischerandom"}},
        {"variant crazyhouse", {"Error (unsupported variant): variant crazyhouse"}},
        {"variant normal", {}},
    };
    for (const auto& c : cases) {
        send("new");
        send(c.line);
        EXPECT_EQ(sync(), c.replies) << c.line;
    }

    // The GUI goes on after the refusal; castling reaches the engine as the king's move and
    // the engine answers.
    send("new");
    send("variant fischerandom");
    sync();
    for (const char* line :
         {"easy", "sd 2", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "go"}) {
        send(line);
    }
    const std::string move = engine_move();
    EXPECT_TRUE(line_matches(move, "%m")) << move;
    bool castled = false;
    for (const std::string& line : sent_to_engine()) {
        EXPECT_NE(line, "setoption name UCI_Chess960 value true");
        castled = castled || line == "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1";
    }
    EXPECT_TRUE(castled);
}

TEST_F(XboardClient, LevelBetweenGamesEndsTheFixedTimePerMove) {
    const struct {
        Lines clock; // what the GUI sends for the game's time control
        const char* go;
    } games[] = {
        {{"st 2"}, "go movetime 2000 depth 2"},
        {{"level 40 0:05 0"}, "go wtime 5000 btime 5000 movestogo 40 depth 2"},
        {{"st 3"}, "go movetime 3000 depth 2"},
        {{"level 0 5 2"}, "go wtime 5000 btime 5000 winc 2000 binc 2000 depth 2"},
    };
    for (const auto& game : games) {
        send("new");
        send("easy");
        for (const std::string& line : game.clock) send(line);
        for (const char* line : {"sd 2", "time 500", "otim 500", "usermove e2e4"}) send(line);
        const std::string move = engine_move();
        EXPECT_TRUE(line_matches(move, "%m")) << game.go << ": " << move;
        EXPECT_EQ(last_go(), game.go);
        send("force");
        sync();
    }
}

} // namespace
