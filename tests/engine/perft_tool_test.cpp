// The perft tool on the engine's model: its output lines and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::vector<std::string> lines;
};

ToolRun run_perft(const std::string& args) {
    const std::string command = std::string(ZZ_BUILD_DIR) + "/perft " + args + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

const std::regex Totals("nodes ([0-9]+) time [0-9]+\\.[0-9]{3} nps [0-9]+");

TEST(EnginePerftTool, CountsOnePosition) {
    const ToolRun run =
        run_perft("'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' 3");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.lines[0], match, Totals)) << run.lines[0];
    EXPECT_EQ(match[1], "97862");
    // The default model is the engine's; naming it gives the same count.
    const ToolRun named = run_perft("--model engine 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 4");
    ASSERT_EQ(named.status, 0);
    ASSERT_TRUE(std::regex_match(named.lines.back(), match, Totals));
    EXPECT_EQ(match[1], "43238");
}

TEST(EnginePerftTool, DivideListsEachRootMove) {
    const ToolRun run =
        run_perft("--divide 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 2");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 21u);
    const std::regex root("([a-h][1-8][a-h][1-8][nbrq]?) ([0-9]+)");
    unsigned long long sum = 0;
    for (size_t i = 0; i < 20; ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(run.lines[i], match, root)) << run.lines[i];
        EXPECT_EQ(match[2], "20") << run.lines[i];
        sum += std::stoull(match[2]);
    }
    EXPECT_EQ(run.lines[0], "b1a3 20");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.lines[20], match, Totals)) << run.lines[20];
    EXPECT_EQ(std::stoull(match[1]), sum);
}

TEST(EnginePerftTool, SuiteReportsMismatchesAndFails) {
    const std::string file = std::string(ZZ_BUILD_DIR) + "/engine_perft_tool_test.epd";
    {
        std::ofstream out(file);
        out << "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15 ;D2 66 ;D3 1197\n";
        out << "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1 ;D1 6 ;D2 137\n";
    }
    ToolRun run = run_perft("--epd " + file + " --depth 2");
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "1 passed, 1 failed");
    bool reported = false;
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
        std::ofstream out(file);
        out << "4k3/8/8/8/8/8/8/4K2X w K - 0 1 ;D1 15\n";
    }
    run = run_perft("--epd " + file);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines.back(), "0 passed, 1 failed");
    std::remove(file.c_str());
}

TEST(EnginePerftTool, UnreadableFenFails) {
    const ToolRun run = run_perft("'8/8/8/8/8/8/8/8 w - - 0 1' 1");
    EXPECT_EQ(run.status, 1);
}

} // namespace
