// SPDX-License-Identifier: GPL-3.0-or-later
// Test bench for the UCI client and the xboard command table: the adapter's
// two channels run on fresh pipes while the test plays both the engine and
// xboard, calling the adapter's line handlers directly on its own thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "adapter/adapter.h"
#include "adapter/attack.h"
#include "adapter/engine.h"
#include "adapter/game.h"
#include "adapter/hash.h"
#include "adapter/io.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/uci.h"
#include "adapter/util.h"

extern int pipefd_f2a[2];
extern int pipefd_a2f[2];

namespace protocol_test {

// What the fake engine declares in answer to "uci".
inline const char* const PlainEngine = "id name Fake Engine 1.0\n"
                                       "id author Test Bench\n"
                                       "option name Hash type spin default 32 min 4 max 1024\n"
                                       "option name NullMove Pruning type combo default Fail High "
                                       "var Always var Fail High var Never\n"
                                       "uciok\n";
inline const char* const PonderEngine = "id name Fake Engine 1.0\n"
                                        "option name Hash type spin default 32 min 4 max 1024\n"
                                        "option name Ponder type check default false\n"
                                        "option name UCI_Chess960 type check default false\n"
                                        "uciok\n";

// Every line waiting on a pipe, without blocking.
inline std::vector<std::string> drain(int fd, std::string* partial) {
    char buffer[65536];
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        partial->append(buffer, static_cast<size_t>(n));
    }
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = partial->find('\n', start)) != std::string::npos) {
        lines.push_back(partial->substr(start, end - start));
        start = end + 1;
    }
    partial->erase(0, start);
    return lines;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines) {
        if (l == line) return true;
    }
    return false;
}

inline int count_of(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
}

class ProtocolTest : public ::testing::Test {
  protected:
    // Called by SetUp; tests that need another engine call it again first thing.
    void open(const char* engine_script) {
        close_pipes();
        ASSERT_EQ(pipe(pipefd_a2e), 0);
        ASSERT_EQ(pipe(pipefd_e2a), 0);
        ASSERT_EQ(pipe(pipefd_f2a), 0);
        ASSERT_EQ(pipe(pipefd_a2f), 0);
        adapter::util_init();
        adapter::option_init();
        adapter::square_init();
        adapter::piece_init();
        adapter::attack_init();
        adapter::hash_init();
        log_path_ = std::string(::testing::TempDir()) + "protocol_test_" +
                    std::to_string(getpid()) + ".log";
        std::remove(log_path_.c_str());
        if (adapter::LogFile != nullptr) std::fclose(adapter::LogFile);
        adapter::LogFile = nullptr;
        adapter::my_log_open(log_path_.c_str());
        ASSERT_NE(adapter::LogFile, nullptr);
        adapter::engine_open(&adapter::Engine);
        engine_says(engine_script);
        adapter::uci_open(&adapter::Uci, &adapter::Engine);
        adapter::adapter_start();
        engine_lines(); // "uci"
    }

    void SetUp() override { open(PlainEngine); }

    void TearDown() override {
        close_pipes();
        if (adapter::LogFile != nullptr) std::fclose(adapter::LogFile);
        adapter::LogFile = nullptr;
        std::remove(log_path_.c_str());
    }

    static void close_pipes() {
        for (int* p : {pipefd_a2e, pipefd_e2a, pipefd_f2a, pipefd_a2f}) {
            for (int i = 0; i < 2; ++i) {
                if (p[i] >= 0) close(p[i]);
                p[i] = -1;
            }
        }
    }

    // Text for the adapter to read from the engine later.
    static void engine_says(const std::string& text) {
        ASSERT_EQ(write(pipefd_e2a[1], text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }

    // One xboard command / one engine line, handled at once.
    static void xb(const std::string& line) { adapter::adapter_xboard_line(line.c_str()); }
    static void eng(const std::string& line) { adapter::adapter_engine_line(line.c_str()); }

    // Lines sent since the last call.
    std::vector<std::string> engine_lines() { return drain(pipefd_a2e[0], &engine_partial_); }
    std::vector<std::string> xboard_lines() { return drain(pipefd_a2f[0], &xboard_partial_); }

    // The adapter's log so far, line by line.
    std::vector<std::string> log_lines() const {
        std::fflush(adapter::LogFile);
        std::ifstream in(log_path_);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    // The "position" and "go" lines of the search just started.
    void expect_search(const std::string& position, const std::string& go) {
        auto lines = engine_lines();
        EXPECT_TRUE(contains(lines, position)) << "wanted: " << position << "\n" << joined(lines);
        EXPECT_TRUE(contains(lines, go)) << "wanted: " << go << "\n" << joined(lines);
    }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += "  " + l + "\n";
        return text;
    }

    std::string log_path_;
    std::string engine_partial_, xboard_partial_;
};

} // namespace protocol_test
