// SPDX-License-Identifier: GPL-3.0-or-later
// "zeruzariz bench [DEPTH]": the same searches and node counts as the bench tool, and a last
// line that a distributed testing framework reads as the node count and the speed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::Process;
using zz_test::split_words;

namespace {

constexpr double Answer = 300.0;

struct BenchRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string error;
};

BenchRun run(const std::string& program, const std::vector<std::string>& args) {
    zz_test::ProcessOptions options;
    options.program = program;
    Process bench(args, options);
    BenchRun result;
    result.lines = bench.read_all(Answer);
    result.status = bench.wait(Answer);
    result.error = bench.error_output();
    return result;
}

// What OpenBench's worker reads from the bottom line: every character other than a letter,
// a digit or a blank becomes a blank, then the first match of each of its patterns gives the
// number in it. -1 for no match.
struct FrameworkReading {
    long long nodes = -1, nps = -1;
};

long long number_in(const std::string& text) {
    const size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::stoll(text.substr(digit));
}

FrameworkReading framework_reading(const std::string& line) {
    const std::string cleaned = std::regex_replace(line, std::regex("[^a-zA-Z0-9 ]"), " ");
    FrameworkReading reading;
    std::smatch match;
    if (std::regex_search(cleaned, match,
                          std::regex(R"((\d+\s+nodes)|(nodes\s+\d+)|(nodes searched\s+\d+))")))
        reading.nodes = number_in(match.str());
    if (std::regex_search(cleaned, match,
                          std::regex(R"((\d+\s+nps)|(nps\s+\d+)|(nodes second\s+\d+))")))
        reading.nps = number_in(match.str());
    return reading;
}

TEST(BenchMode, FrameworkReaderFindsTheFiguresOfTheLastLine) {
    // The reader itself, on the tool's old line: the decimal point splits the time in two.
    const FrameworkReading old = framework_reading("nodes 18049595 time 8.569 nps 2106471");
    EXPECT_EQ(old.nodes, 18049595);
    EXPECT_EQ(old.nps, 569);

    const BenchRun mode = run(ZZ_BUILD_DIR "/zeruzariz", {"bench", "3"});
    ASSERT_EQ(mode.status, 0) << mode.error;
    ASSERT_EQ(mode.lines.size(), 31u);
    const BenchRun tool = run(ZZ_BUILD_DIR "/bench", {"3"});
    ASSERT_EQ(tool.status, 0) << tool.error;
    ASSERT_EQ(tool.lines.size(), 31u);

    // Position by position the same searches as the bench tool, through the engine's pipes.
    unsigned long long sum = 0;
    for (size_t i = 0; i + 1 < mode.lines.size(); i++) {
        EXPECT_EQ(mode.lines[i], tool.lines[i]);
        const std::vector<std::string> words = split_words(mode.lines[i]);
        ASSERT_EQ(words.size(), 4u) << mode.lines[i];
        sum += std::stoull(words[3]);
    }
    const std::string& last = mode.lines.back();
    EXPECT_TRUE(zz_test::line_matches(last, "%d nodes %d nps")) << last;
    EXPECT_EQ(split_words(last)[0], split_words(tool.lines.back())[1]);
    const FrameworkReading reading = framework_reading(last);
    EXPECT_EQ(reading.nodes, static_cast<long long>(sum)) << last;
    EXPECT_GT(reading.nps, 0) << last;
    EXPECT_EQ(reading.nps, std::stoll(split_words(last)[2])) << last;
    EXPECT_EQ(mode.error, "");
}

TEST(BenchMode, DefaultDepthGivesTheSignature) {
#ifdef ZZ_SANITIZED
    GTEST_SKIP() << "the full bench is left to the plain build: too slow under the sanitizers";
#endif
    const BenchRun mode = run(ZZ_BUILD_DIR "/zeruzariz", {"bench"});
    ASSERT_EQ(mode.status, 0) << mode.error;
    ASSERT_FALSE(mode.lines.empty());
    const FrameworkReading reading = framework_reading(mode.lines.back());
    EXPECT_EQ(reading.nodes, 18049595) << mode.lines.back();
    EXPECT_GT(reading.nps, 0) << mode.lines.back();
}

TEST(BenchMode, RefusesADepthOutsideTheSearchRange) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"bench", "0"},
                                               {"bench", "64"},
                                               {"bench", "3x"},
                                               {"bench", "-2"},
                                               {"bench", "3", "4"}}) {
        SCOPED_TRACE(args[1]);
        const BenchRun mode = run(ZZ_BUILD_DIR "/zeruzariz", args);
        EXPECT_EQ(mode.status, 2);
        EXPECT_TRUE(mode.lines.empty());
        EXPECT_EQ(mode.error, "bench: DEPTH must be a number from 1 to 63\n");
    }
}

} // namespace
