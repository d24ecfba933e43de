// SPDX-License-Identifier: GPL-3.0-or-later
// The program under fastchess, the tournament manager that distributed testing frameworks
// run on each machine: its UCI compliance check, and a short match with the settings such a
// framework's worker uses (the bare program, its test environment, strict warnings, Hash and
// Threads set).
// fastchess is built from the source snapshot beside the project by its build script, once,
// into a cache folder; without the script the tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/process.h"

using zz_test::Process;

namespace {

bool is_executable(const std::string& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fastchess binary: $ZZ_FASTCHESS if set, else the cached build, else a fresh build by
// the script ($ZZ_FASTCHESS_BUILD, or the shared tools folder beside the source tree).
// Empty, with the reason in *why, when there is none.
std::string fastchess(std::string* why) {
    if (const char* given = std::getenv("ZZ_FASTCHESS")) {
        if (is_executable(given)) return given;
        *why = std::string("ZZ_FASTCHESS=") + given + " is not a program";
        return "";
    }
    const std::string cache = testing::TempDir() + "zz-fastchess-" + std::to_string(getuid());
    if (is_executable(cache + "/fastchess")) return cache + "/fastchess";

    std::vector<std::string> scripts;
    if (const char* script = std::getenv("ZZ_FASTCHESS_BUILD")) scripts.push_back(script);
    const std::string source = ZZ_TEST_DATA_DIR "/../..";
    scripts.push_back(source + "/../shared/tools/build-fastchess");
    scripts.push_back(source + "/../../shared/tools/build-fastchess");
    std::string script;
    for (const std::string& s : scripts)
        if (script.empty() && is_executable(s)) script = s;
    if (script.empty()) {
        *why = "no fastchess: set ZZ_FASTCHESS, or ZZ_FASTCHESS_BUILD to its build script";
        return "";
    }
    // Built in a private folder and moved into place whole, so that test runs at the same
    // time never see half a build.
    std::string work = testing::TempDir() + "zz-fastchess-build-XXXXXX";
    if (mkdtemp(work.data()) == nullptr) {
        *why = "cannot make a folder for the fastchess build";
        return "";
    }
    const std::string command =
        "'" + script + "' '" + work + "/fastchess' > '" + work + "/script.log' 2>&1";
    if (std::system(command.c_str()) != 0 || !is_executable(work + "/fastchess/fastchess")) {
        *why = "the fastchess build failed: " + read_text(work + "/script.log");
        return "";
    }
    if (std::rename((work + "/fastchess").c_str(), cache.c_str()) != 0 &&
        !is_executable(cache + "/fastchess")) {
        *why = "cannot move the fastchess build to " + cache;
        return "";
    }
    std::system(("rm -rf '" + work + "'").c_str());
    return cache + "/fastchess";
}

// Runs fastchess to its end: its exit status and everything it wrote.
int run(const std::string& program, const std::vector<std::string>& args, std::string* output) {
    zz_test::ProcessOptions options;
    options.program = program;
    Process manager(args, options);
    output->clear();
    for (const std::string& line : manager.read_all(240.0)) *output += line + "\n";
    const int status = manager.wait(240.0);
    *output += manager.error_output();
    return status;
}

// Whether the engine declares the UCI option.
bool declares_option(const std::string& name) {
    Process engine({"--uci"});
    engine.write_line("uci");
    const auto lines = engine.read_until("uciok");
    engine.write_line("quit");
    if (!lines) return false;
    for (const std::string& line : *lines)
        if (line.rfind("option name " + name + " type ", 0) == 0) return true;
    return false;
}

TEST(Fastchess, ComplianceCheckPasses) {
    std::string why;
    const std::string manager = fastchess(&why);
    if (manager.empty()) GTEST_SKIP() << why;
    // Started bare, as a distributed testing worker starts engines, and with --uci.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--compliance", ZZ_BUILD_DIR "/zeruzariz"},
             {"--compliance", ZZ_BUILD_DIR "/zeruzariz", "--uci"}}) {
        SCOPED_TRACE(args.size() == 2 ? "bare" : "--uci");
        std::string out;
        EXPECT_EQ(run(manager, args, &out), 0) << out;
        EXPECT_NE(out.find("Engine passed all compliance checks."), std::string::npos) << out;
    }
}

TEST(Fastchess, MatchAsADistributedTestingWorkerRunsItHasNoWarning) {
    std::string why;
    const std::string manager = fastchess(&why);
    if (manager.empty()) GTEST_SKIP() << why;
    std::string dir = testing::TempDir() + "zz_fastchess_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string pgn = dir + "/games.pgn";

    // The bare program, as the worker starts it.
    // Every test of such a framework sets Threads and Hash; an option the engine does not
    // declare is a warning, so Threads is set once the engine has it.
    std::vector<std::string> each = {"-each", "proto=uci", "tc=3+0.03", "option.Hash=8"};
    if (declares_option("Threads")) each.push_back("option.Threads=1");
    std::vector<std::string> args = {"-engine", "cmd=" ZZ_BUILD_DIR "/zeruzariz", "name=dev",
                                     "-engine", "cmd=" ZZ_BUILD_DIR "/zeruzariz", "name=base"};
    args.insert(args.end(), each.begin(), each.end());
    const std::vector<std::string> rest = {
        "-openings",  "file=" ZZ_TEST_DATA_DIR "/../../docs/openings.pgn",
        "format=pgn", "order=random",
        "plies=8",    "-games",
        "2",          "-rounds",
        "1",          "-repeat",
        "-maxmoves",  "30",
        "-testEnv",   "-strict",
        "-recover",   "-pgnout",
        "file=" + pgn};
    args.insert(args.end(), rest.begin(), rest.end());

    std::string out;
    EXPECT_EQ(run(manager, args, &out), 0) << out;
    EXPECT_NE(out.find("Finished match"), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    const std::string games = read_text(pgn);
    size_t count = 0;
    for (size_t at = games.find("[Event "); at != std::string::npos;
         at = games.find("[Event ", at + 1))
        count++;
    EXPECT_EQ(count, 2u) << games;
    // Games end by the rules or the move cap: no loss on time, no illegal move, no crash.
    for (const char* fault : {"time forfeit", "loses on time", "illegal", "disconnect", "stall"})
        EXPECT_EQ(games.find(fault), std::string::npos) << fault << "\n" << games;
    std::remove(pgn.c_str());
    rmdir(dir.c_str());
}

} // namespace
