// SPDX-License-Identifier: GPL-3.0-or-later
// The perft tool on the engine's model: its output lines and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run of the tool left behind: its exit status, or -1 if it could not be started or did
// not exit normally, and its stdout and stderr lines together.
struct ToolRun {
    int status;
    std::vector<std::string> lines;
};

// The arguments reach a shell as they stand, so a caller that wants a FEN passed as one argument
// has to quote it.
ToolRun run_perft(const std::string& args) {
    const std::string command = std::string(ZZ_BUILD_DIR) + "/perft " + args + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // The pipe has been read to its end by now, so the tool cannot be blocked on a full pipe while
    // pclose() waits for it.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

// The node count of a totals line "nodes %llu time %.3f nps %.0f", or -1 if the
// line has another form.
long long totals_nodes(const std::string& line) {
    unsigned long long nodes = 0, seconds = 0, millis = 0, nps = 0;
    char rest = 0;
    int digits = 0;
    // %n stores the offset just after the point and does not add to the result, hence 2. Without a
    // point digits stays 0, p is the start of the line, and the next sscanf fails on its "n".
    if (std::sscanf(line.c_str(), "nodes %llu time %llu.%n", &nodes, &seconds, &digits) != 2)
        return -1;
    const char* p = line.c_str() + digits;
    // The final %c should find nothing; trailing text would make the result 3.
    if (std::sscanf(p, "%3llu nps %llu%c", &millis, &nps, &rest) != 2) return -1;
    // %3llu also accepts fewer than three digits, so they are checked one by one. For "0.5 nps 3"
    // p[1] is a blank and the line is refused.
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9' || p[2] < '0' || p[2] > '9' ||
        p[3] != ' ')
        return -1;
    return static_cast<long long>(nodes);
}

// "e2e4 20" or "e7e8q 3": the count, or -1 for another form.
long long divide_count(const std::string& line) {
    const size_t blank = line.find(' ');
    // A line without a blank gives npos and is refused here too, before any character is indexed.
    if (blank != 4 && blank != 5) return -1;
    // Even positions hold a file letter, odd ones a rank digit.
    for (size_t i = 0; i < 4; ++i)
        if (line[i] < (i % 2 == 0 ? 'a' : '1') || line[i] > (i % 2 == 0 ? 'h' : '8')) return -1;
    if (blank == 5 && std::string("nbrq").find(line[4]) == std::string::npos) return -1;
    const std::string count = line.substr(blank + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoll(count.c_str());
}

TEST(EnginePerftTool, CountsOnePosition) {
    const ToolRun run =
        run_perft("'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' 3");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(totals_nodes(run.lines[0]), 97862) << run.lines[0];
    // The default model is the engine's; naming it gives the same count.
    const ToolRun named = run_perft("--model engine 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 4");
    // The FEN went unquoted, so the tool received its fields and the depth 4 as separate
    // arguments.
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(totals_nodes(named.lines.back()), 43238) << named.lines.back();
}

TEST(EnginePerftTool, DivideListsEachRootMove) {
    const ToolRun run =
        run_perft("--divide 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 2");
    ASSERT_EQ(run.status, 0);
    // Twenty root moves and the totals line. Each move has 20 replies, so the sum is 400.
    ASSERT_EQ(run.lines.size(), 21u);
    long long sum = 0;
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(divide_count(run.lines[i]), 20) << run.lines[i];
        sum += divide_count(run.lines[i]);
    }
    // This fixes the order of the list: b1a3 comes before a2a3, so the moves are not sorted by
    // their text.
    EXPECT_EQ(run.lines[0], "b1a3 20");
    EXPECT_EQ(totals_nodes(run.lines[20]), sum) << run.lines[20];
    EXPECT_EQ(totals_nodes("nodes 12 time 0.5 nps 3"), -1); // three decimals, always
    EXPECT_EQ(totals_nodes("nodes 12 time 0.500 nps 3"), 12);
}

TEST(EnginePerftTool, SuiteReportsMismatchesAndFails) {
    const std::string file = std::string(ZZ_BUILD_DIR) + "/engine_perft_tool_test.epd";
    {
        // The inner block closes the file, so its text is on disk before the tool opens it.
        std::ofstream out(file);
        out << "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15 ;D2 66 ;D3 1197\n";
        // The count for depth 2 is wrong on purpose: the tool has to find 136.
        out << "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1 ;D1 6 ;D2 137\n";
    }
    ToolRun run = run_perft("--epd " + file + " --depth 2");
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "1 passed, 1 failed");
    bool reported = false;
    // One line must hold all four parts; their order is left open.
    for (const std::string& line : run.lines)
        reported |= line.find("8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1") != std::string::npos &&
                    line.find("depth 2") != std::string::npos &&
                    line.find("expected 137") != std::string::npos &&
                    line.find("found 136") != std::string::npos;
    EXPECT_TRUE(reported);

    run = run_perft(std::string("--epd ") + ZZ_TEST_DATA_DIR + "/perft.epd --depth 2");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines.back(), "10 passed, 0 failed");

    {
        // Opening the file again empties it, so the only record left is one whose board has an
        // "X", which is no piece.
        std::ofstream out(file);
        out << "4k3/8/8/8/8/8/8/4K2X w K - 0 1 ;D1 15\n";
    }
    run = run_perft("--epd " + file);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines.back(), "0 passed, 1 failed");
    std::remove(file.c_str());
}

TEST(EnginePerftTool, UnreadableFenFails) {
    // The fields are well formed, but the board has no kings.
    const ToolRun run = run_perft("'8/8/8/8/8/8/8/8 w - - 0 1' 1");
    EXPECT_EQ(run.status, 1);
}

} // namespace
