// SPDX-License-Identifier: GPL-3.0-or-later
// Leaf counts of the front end's legal move tree against the perft suite.
#include "model_support.h"

#include <cstdlib>
#include <sstream>

using namespace model_test;

namespace {

// Counts the leaves below the current position. Each ply's list starts where the previous one
// ends, so sibling subtrees reuse the same space. At depth 1 the length of the filtered list is
// the answer and no move is played. The depth must be at least 1, since the recursion stops
// nowhere else.
uint64_t Perft(int depth, int ply = 1) {
    TreePtr[ply + 1] = TreePtr[ply];
    GenMoves(ply);
    FilterIllegalMoves(ply);
    if (depth == 1) return static_cast<uint64_t>(TreePtr[ply + 1] - TreePtr[ply]);
    uint64_t nodes = 0;
    // Kept in a local because MakeMove flips board.side. UnmakeMove takes the side to move after
    // the move, hence 1 ^ side.
    const int side = board.side;
    for (MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
        MakeMove(side, &p->move);
        nodes += Perft(depth - 1, ply + 1);
        UnmakeMove(1 ^ side, &p->move);
    }
    return nodes;
}

} // namespace

// Every depth of every suite position whose tree is small enough for a test.
TEST(FrontendPerft, SuiteCountsUpToAMillionLeaves) {
    FILE* f = std::fopen(ZZ_TEST_DATA_DIR "/perft.epd", "r");
    ASSERT_NE(f, nullptr);
    char line[512];
    int checked = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::string text(line);
        std::string fen = text.substr(0, text.find(';'));
        SetPosition(fen.c_str());
        // Walks the fields behind the FEN, one per semicolon. A field such as "D3 8902" gives
        // depth 3 and 8902 expected leaves.
        for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
            std::istringstream field(text.substr(at + 1));
            std::string tag;
            uint64_t expected = 0;
            if (!(field >> tag >> expected) || tag[0] != 'D') continue;
            if (expected > 1000000) continue;
            const int depth = std::atoi(tag.c_str() + 1);
            EXPECT_EQ(Perft(depth), expected) << fen << " depth " << depth;
            // The record is empty again, so every move made in the tree was taken back.
            EXPECT_EQ(GameCnt, -1);
            ++checked;
        }
    }
    std::fclose(f);
    // Without this, a file that yields no usable field would pass unnoticed.
    EXPECT_GT(checked, 20);
}

// The perft tool's "frontend" model passes the suite at a shallow depth.
TEST(FrontendPerft, ToolRunsTheSuite) {
    const std::string cmd = std::string(ZZ_BUILD_DIR) + "/perft --model frontend --epd " +
                            ZZ_TEST_DATA_DIR + "/perft.epd --depth 3";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose returns the wait status of the command, which is 0 when the tool exits normally with
    // code 0.
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("10 passed, 0 failed"), std::string::npos) << out;
}

TEST(FrontendPerft, ToolDivideListsRootMoves) {
    // The FEN is in double quotes because it contains blanks and the shell must pass it as one
    // argument.
    const std::string cmd = std::string(ZZ_BUILD_DIR) +
                            "/perft --model frontend --divide \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\" 2";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    // a8=Q checks the king (3 replies); a8=N does not (5 replies).
    EXPECT_NE(out.find("a7a8q 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("a7a8n 5\n"), std::string::npos) << out;
    // After Kd1 the black king may go to d8, f8, d7, e7 or f7. The line break in the pattern keeps
    // a longer number such as 50 from matching.
    EXPECT_NE(out.find("e1d1 5\n"), std::string::npos) << out;
}
