// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's start-up order, run for real on its own thread against a
// scripted engine, each scenario in a child process since the adapter ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/main.h"
#include "support/process.h"

extern int pipefd_f2a[2], pipefd_a2f[2], pipefd_a2e[2], pipefd_e2a[2];

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// The engine's side: writes every line it gets to engine.txt and answers like a
// UCI engine with a Hash option; "quit" ends the process with status 0.
void* scripted_engine(void*) {
    FILE* transcript = std::fopen("engine.txt", "w");
    FILE* in = fdopen(pipefd_a2e[0], "r");
    char line[4096];
    auto answer = [](const char* text) {
        ssize_t n = write(pipefd_e2a[1], text, std::strlen(text));
        (void)n;
    };
    while (std::fgets(line, sizeof(line), in) != nullptr) {
        std::fputs(line, transcript);
        std::fflush(transcript);
        if (std::strcmp(line, "uci\n") == 0) {
            answer("id name Scripted Engine\n"
                   "option name Hash type spin default 32 min 1 max 1024\n"
                   "option name Threads type spin default 1 min 1 max 8\n"
                   "uciok\n");
        } else if (std::strcmp(line, "isready\n") == 0) {
            answer("readyok\n");
        } else if (std::strcmp(line, "quit\n") == 0) {
            _exit(0);
        }
    }
    _exit(3);
}

void* adapter_thread(void*) {
    adapter::main_adapter(0, nullptr);
    return nullptr;
}

// Runs the program's start order in this (child) process inside dir: engine
// thread, adapter thread, the wait for the start signal, one ping, then the
// end of the xboard input.
[[noreturn]] void run_adapter(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) _exit(4);
    if (pipe(pipefd_f2a) != 0 || pipe(pipefd_a2f) != 0 || pipe(pipefd_a2e) != 0 ||
        pipe(pipefd_e2a) != 0) {
        _exit(4);
    }
    pthread_t engine, adapter;
    pthread_create(&engine, nullptr, scripted_engine, nullptr);
    pthread_mutex_lock(&adapter::adapter_init_mutex);
    pthread_create(&adapter, nullptr, adapter_thread, nullptr);
    while (!adapter::adapter_init_done) {
        pthread_cond_wait(&adapter::adapter_init_cond, &adapter::adapter_init_mutex);
    }
    pthread_mutex_unlock(&adapter::adapter_init_mutex);

    std::string script = "protover 2\nping 7\n";
    if (write(pipefd_f2a[1], script.data(), script.size()) < 0) _exit(5);
    std::string replies;
    char buffer[4096];
    while (replies.find("pong 7\n") == std::string::npos) {
        // A missing answer ends the scenario with what came instead.
        pollfd p = {pipefd_a2f[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(zz_test::AnswerSeconds * 1000)) <= 0) {
            std::fprintf(stderr, "no pong 7; the adapter wrote:\n%s\n", replies.c_str());
            _exit(6);
        }
        ssize_t n = read(pipefd_a2f[0], buffer, sizeof(buffer));
        if (n <= 0) _exit(6);
        replies.append(buffer, static_cast<size_t>(n));
    }
    write_text("xboard.txt", "HashSize " + std::to_string(adapter::HashSize) + "\n" + replies);
    close(pipefd_f2a[1]); // the adapter quits, and the engine ends the process
    pause();
    _exit(7);
}

struct StartUp : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char name[] = "/tmp/zz_adapter_main_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        for (const char* file : {"zeruzariz.ini", "adapter.log", "engine.txt", "xboard.txt"}) {
            std::remove((dir + "/" + file).c_str());
        }
        rmdir(dir.c_str());
    }
    std::string file(const char* name) { return read_file(dir + "/" + name); }
};

} // namespace

using AdapterMainStartUp = StartUp;

TEST_F(AdapterMainStartUp, ConfigurationReachesTheEngineInOrder) {
    write_text(dir + "/zeruzariz.ini", "[Adapter]\n"
                                       "Log = true\n"
                                       "EngineName = <empty> ; the engine's own name\n"
                                       "[ENGINE]\n"
                                       "Hash = 64\n"
                                       "threads = 1\n"
                                       "NotAnOption = 5\n");
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(0), "");

    // The engine part is sent after the handshake; unchanged and undeclared options are not.
    EXPECT_EQ(file("engine.txt"), "uci\n"
                                  "setoption name Hash value 64\n"
                                  "isready\n"
                                  "quit\n");
    std::string log = file("adapter.log");
    EXPECT_EQ(log.rfind("KORBIDEX *** START ***\nKORBIDEX INI file \"zeruzariz.ini\"\n", 0), 0u)
        << log;
    EXPECT_NE(log.find("> ENGINE uci\n"), std::string::npos);
    EXPECT_NE(log.find("< ENGINE uciok\n"), std::string::npos);
    EXPECT_NE(log.find("> ENGINE setoption name Hash value 64\n"), std::string::npos);
    EXPECT_NE(log.find("< XBOARD ping 7\n"), std::string::npos);
    EXPECT_NE(log.find("> XBOARD pong 7\n"), std::string::npos);
    EXPECT_NE(log.find("KORBIDEX *** QUIT ***\n"), std::string::npos);
    EXPECT_NE(file("xboard.txt").find("feature myname=\"Scripted Engine\""), std::string::npos);
    EXPECT_EQ(file("xboard.txt").rfind("HashSize 64\n", 0), 0u);
}

TEST_F(AdapterMainStartUp, HashSizeFollowsOnlyTheExactName) {
    write_text(dir + "/zeruzariz.ini", "[engine]\nhash = 64\n");
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(0), "");
    // The engine matches option names in any case; HashSize keeps the engine's default.
    EXPECT_EQ(file("engine.txt"), "uci\nsetoption name hash value 64\nisready\nquit\n");
    EXPECT_EQ(file("xboard.txt").rfind("HashSize 32\n", 0), 0u);
}

TEST_F(AdapterMainStartUp, NoConfigurationFileMeansDefaults) {
    setenv("ZERUZARIZ_PKGDATADIR", dir.c_str(), 1);
    // The file is optional: its absence is not reported.
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(0), ::testing::Eq(std::string()));
    unsetenv("ZERUZARIZ_PKGDATADIR");
    EXPECT_EQ(file("engine.txt"), "uci\nisready\nquit\n");
    EXPECT_EQ(file("adapter.log"), ""); // Log is off by default
    EXPECT_NE(file("xboard.txt").find("feature myname=\"VESK Chess\""), std::string::npos);
}

TEST_F(AdapterMainStartUp, AFolderNamedLikeTheConfigurationFileMeansDefaults) {
    ASSERT_EQ(mkdir((dir + "/zeruzariz.ini").c_str(), 0700), 0);
    setenv("ZERUZARIZ_PKGDATADIR", dir.c_str(), 1);
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(0),
                "Can't open file \".*/zeruzariz.ini\": Is a directory - using defaults");
    unsetenv("ZERUZARIZ_PKGDATADIR");
    EXPECT_EQ(file("engine.txt"), "uci\nisready\nquit\n");
}

TEST_F(AdapterMainStartUp, MissingEngineSectionEndsBeforeTheEngineLink) {
    write_text(dir + "/zeruzariz.ini", "Log = true\n[engine] \n");
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(1),
                "parse_option\\(\\): missing \\[Engine\\] section");
    EXPECT_EQ(file("engine.txt"), ""); // nothing was sent
}

TEST_F(AdapterMainStartUp, FatalErrorAfterTheHandshakeEndsWithStatusOne) {
    write_text(dir + "/zeruzariz.ini", "Log = true\n[engine]\nHash = 16\n[uci]\n");
    EXPECT_EXIT(run_adapter(dir), ::testing::ExitedWithCode(1),
                "parse_option\\(\\): unknown section \\[uci\\]");
    // The engine is not told to quit: it would end the process with status 0 first.
    // (Its transcript may lag behind the adapter's exit, so only its start is certain.)
    std::string engine = file("engine.txt");
    EXPECT_EQ(engine.rfind("uci\n", 0), 0u);
    EXPECT_EQ(engine.find("quit"), std::string::npos);
    EXPECT_NE(file("adapter.log").find("> ENGINE setoption name Hash value 16\n"),
              std::string::npos);
    std::string log = file("adapter.log");
    EXPECT_NE(log.find("parse_option(): unknown section [uci]\nKORBIDEX *** QUIT ***\n"),
              std::string::npos)
        << log;
}
