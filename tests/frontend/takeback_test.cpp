// SPDX-License-Identifier: GPL-3.0-or-later
// Take-backs while the computer's reply is on its way: the adapter has made
// its move (and so has it on its board) but the front end has not read it
// yet when the user's undo or remove is taken. Both boards must take back
// the same moves.
#include "files_support.h"

#include "frontend/common.h"
#include "frontend/engine.h"

#include "components.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A stand-in adapter on the front end's pipes: it records every line it is
// sent and answers pings, as the real one does once it has handled all that
// came before.
class ScriptedAdapter {
  public:
    ScriptedAdapter() {
        EXPECT_EQ(pipe(to_), 0);
        EXPECT_EQ(pipe(from_), 0);
        pipefd_f2a[1] = to_[1];
        pipefd_a2f[0] = from_[0];
        reader_ = std::thread([this] { Serve(); });
    }
    ~ScriptedAdapter() {
        close(to_[1]);
        reader_.join();
        close(to_[0]);
        close(from_[0]);
        close(from_[1]);
        pipefd_f2a[1] = pipefd_a2f[0] = -1;
    }
    // The lines received so far, without the pings.
    Lines Received() {
        SettleWithAdapter(""); // all sent before has been read
        Lines lines;
        std::lock_guard<std::mutex> hold(mutex_);
        for (const std::string& line : received_)
            if (line.rfind("ping ", 0) != 0) lines.push_back(line);
        return lines;
    }

  private:
    void Serve() {
        std::string pending;
        char chunk[256];
        ssize_t got;
        while ((got = read(to_[0], chunk, sizeof chunk)) > 0) {
            pending.append(chunk, static_cast<size_t>(got));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    received_.push_back(line);
                }
                if (line.rfind("ping ", 0) == 0) {
                    const std::string pong = "pong " + line.substr(5) + "\n";
                    if (write(from_[1], pong.data(), pong.size()) < 0) return;
                }
            }
        }
    }

    int to_[2] = {-1, -1}, from_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    Lines received_;
};

// One user line, taken as the console's main loop takes it.
void Type(const char* line) {
    std::strcat(userinputbuf, line);
    std::strcat(userinputbuf, "\n");
    NextUserCmd();
}

TEST(FrontendTakeBack, ReplyAlreadyMadeIsPlayedBeforeTheTakeBack) {
    struct Case {
        const char* command;
        const char* moves_left; // on the front end's board afterwards
        Lines to_adapter;       // after the user's move
    };
    const Case cases[] = {
        // undo takes back the computer's reply, which both boards have.
        {"undo", "e4", {"force", "undo"}},
        // remove takes back the reply and the user's move.
        {"remove", "", {"force", "remove"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        files_test::ScratchDir scratch; // remove writes game.log
        files_test::StartGame();
        flags = 0;
        SetAutoGo(0);
        ExpectAnswerFromEngine(0);
        ChangeColor(0);
        userinputbuf[0] = engineinputbuf[0] = dataToEngine[0] = '\0';
        ScriptedAdapter adapter;
        model_test::Printed([&] {
            Type("e4");
            // The reply has reached the front end's buffer with the user's next line.
            std::strcat(engineinputbuf, "move e7e5\n");
            Type(c.command);
        });
        EXPECT_EQ(files_test::Moves(), c.moves_left);
        EXPECT_EQ(board.side, c.moves_left[0] ? black : white);
        Lines expected{"e2e4"};
        expected.insert(expected.end(), c.to_adapter.begin(), c.to_adapter.end());
        EXPECT_EQ(adapter.Received(), expected);
        EXPECT_EQ(engineinputbuf[0], '\0') << "the reply is left unread";
    }
}

} // namespace
