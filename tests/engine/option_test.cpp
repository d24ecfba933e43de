// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's option table: lookups, conversions, clamping and the "option"
// lines of the answer to "uci".
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine/syzygy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Captures the engine's output lines in a temporary file.
class EngineOptionTest : public ::testing::Test {
  protected:
    // Sends what the engine writes to a temporary file, so that sent() can read back the lines
    // option_list() prints.
    void SetUp() override {
        engine::option_init(); // also restores the defaults between tests
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        saved_out_ = engine::pipefd_e2a_1_stream;
        engine::pipefd_e2a_1_stream = out_;
    }
    // Leaves the engine as other tests in the same process expect it.
    void TearDown() override {
        // The stream goes back before the file is closed, so the engine is never left pointing at
        // a closed FILE.
        engine::pipefd_e2a_1_stream = saved_out_;
        // TearDown also runs when the ASSERT in SetUp has failed, so out_ can be null here, and
        // fclose() must not be given null.
        if (out_ != nullptr) std::fclose(out_);
        engine::option_init();
    }
    // Returns the whole output since SetUp, split at the newlines. The engine writes through this
    // same FILE, so its buffer is flushed and the position moved back to the start before reading.
    std::vector<std::string> sent() {
        std::fflush(out_);
        std::rewind(out_);
        std::vector<std::string> lines;
        std::string line;
        // c is an int because EOF must stay distinct from every byte value.
        for (int c; (c = std::fgetc(out_)) != EOF;) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        // Text after the last newline is still in line here. It is not returned, so this check is
        // what reveals it.
        EXPECT_EQ(line, "") << "unterminated output";
        return lines;
    }
    FILE* out_ = nullptr;
    FILE* saved_out_ = nullptr;
};

} // namespace

TEST_F(EngineOptionTest, TableHoldsItsDeclaredEntriesWithDefaults) {
    int count = 0;
    // The table has no stored length; an entry with a null name ends it.
    for (const engine::option_t* opt = engine::Option; opt->name != nullptr; opt++) {
        // The tablebase options are declared only when the build has libfathom, and the
        // levels' seed is for tests, not offered to GUIs.
        const bool tablebase = std::string(opt->name).rfind("Syzygy", 0) == 0;
        // The prefix test behind tablebase uses rfind() with position 0, which matches at the
        // start of the name or not at all.
        EXPECT_EQ(opt->declared,
                  (!tablebase || engine::SyzygyBuilt) && std::string(opt->name) != "Level Seed")
            << opt->name;
        ASSERT_NE(opt->value, nullptr) << opt->name;
        EXPECT_STREQ(opt->value, opt->init) << opt->name;
        // EXPECT_STREQ above compares text, while this compares addresses: the value must equal
        // the default yet live in its own storage.
        EXPECT_NE(opt->value, opt->init) << "value must be a private copy";
        if (opt->declared) count++;
    }
    EXPECT_EQ(count, engine::SyzygyBuilt ? 28 : 24);
}

TEST_F(EngineOptionTest, SetIgnoresCaseAndRefusesUnknownNames) {
    EXPECT_TRUE(engine::option_set("hash", "64"));
    EXPECT_STREQ(engine::option_get_string("HASH"), "64");
    EXPECT_TRUE(engine::option_set("nullmove pruning", "Never"));
    EXPECT_STREQ(engine::option_get_string("NullMove Pruning"), "Never");
    // "Hash Size" begins with a real option name, so this fails if lookup matches by prefix.
    EXPECT_FALSE(engine::option_set("Hash Size", "64"));
    EXPECT_FALSE(engine::option_set("", "1"));
    // Setting a value to its own text must not read freed memory.
    EXPECT_TRUE(engine::option_set("BookFile", engine::option_get_string("BookFile")));
    // The pointer passed in was the option's own stored text, so the old text has to outlive the
    // making of the new copy.
    EXPECT_STREQ(engine::option_get_string("BookFile"), "book_small.bin");
}

// option_set() accepts and stores any text for these options; the range shows only when
// option_get_int() reads it. "Hash" set to "2" therefore reads as 4 while its string stays "2".
TEST_F(EngineOptionTest, IntegerValuesAreClampedToTheAdvertisedRange) {
    struct Case {
        const char* name;
        const char* value;
        int expected;
    };
    // The long numbers would expose a wrap to 32 bits: 999999999999 would turn negative and end at
    // the minimum 4 instead of 65536, and -2147483649 would become 2147483647 and end at the
    // maximum instead of 0. Digits before other text count, so "128MB" reads as 128, and text
    // without a number ends at the minimum.
    const Case cases[] = {
        {"Hash", "64", 64},
        {"Hash", "2", 4},
        {"Hash", "0", 4},
        {"Hash", "-100", 4},
        {"Hash", "1024", 1024},
        {"Hash", "65536", 65536},
        {"Hash", "999999999999", 65536},
        {"Hash", "99999999999999999999999999", 65536},
        {"Threads", "0", 1},
        {"Threads", "8", 8},
        {"Threads", "100000", 256},
        {"Hash", "junk", 4},
        {"Hash", "128MB", 128},
        {"NullMove Reduction", "0", 1},
        {"NullMove Reduction", "7", 3},
        {"Verification Reduction", "6", 6},
        {"History Threshold", "101", 100},
        {"History Threshold", "-1", 0},
        {"Futility Margin", "500", 500},
        {"Delta Margin", "2147483648", 500},
        {"Quiescence Check Plies", "3", 2},
        {"Material", "400", 400},
        {"Passed Pawns", "-2147483649", 0},
        {"King Safety", "250", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        ASSERT_TRUE(engine::option_set(c.name, c.value));
        EXPECT_EQ(engine::option_get_int(c.name), c.expected);
        // The text is kept as it was given.
        EXPECT_STREQ(engine::option_get_string(c.name), c.value);
    }
}

TEST_F(EngineOptionTest, BooleanValues) {
    // Case is ignored but the whole text has to match: "10", "truely" and " true" each contain an
    // accepted word and still read as false.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"TRUE", true},   {"yes", true},     {"Yes", true},
        {"1", true},    {"false", false}, {"no", false},     {"0", false},
        {"", false},    {"10", false},    {"truely", false}, {" true", false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        engine::option_set("Ponder", value);
        EXPECT_EQ(engine::option_get_bool("Ponder"), expected);
    }
    // OwnBook is not set in this test, so true comes from its default.
    EXPECT_TRUE(engine::option_get_bool("OwnBook"));
}

TEST_F(EngineOptionTest, UnknownNamesAreFatal) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // pattern is matched against stderr, and its anchors demand that the message be the only
    // output there.
    EXPECT_EXIT(engine::option_get_int("Hashes"), ::testing::ExitedWithCode(1),
                "^option_get\\(\\): unknown option \"Hashes\"\n$");
    EXPECT_EXIT(engine::option_get_bool("Pondering"), ::testing::ExitedWithCode(1),
                "unknown option \"Pondering\"");
    EXPECT_EXIT(engine::option_get_string(""), ::testing::ExitedWithCode(1), "unknown option \"\"");
}

TEST_F(EngineOptionTest, ListShowsCurrentValuesInTableOrder) {
    engine::option_set("Futility Pruning", "true");
    engine::option_set("Verification Search", "Always");
    engine::option_list();
    // Indexing below relies on the ASSERT on the size that follows: a short list must stop the
    // test before lines[23] is read.
    std::vector<std::string> lines = sent();
    // The four tablebase options follow when the build has libfathom.
    ASSERT_EQ(lines.size(), engine::SyzygyBuilt ? 28u : 24u);
    EXPECT_EQ(lines[0], "option name Hash type spin default 16 min 4 max 65536");
    EXPECT_EQ(lines[1], "option name Ponder type check default false");
    EXPECT_EQ(lines[3], "option name BookFile type string default book_small.bin");
    // The word "default" is followed by the current value, here the "Always" set above, and not by
    // the initial one.
    EXPECT_EQ(lines[6], "option name Verification Search type combo default Always var Always "
                        "var Endgame var Never");
    EXPECT_EQ(lines[10], "option name Futility Pruning type check default true");
    EXPECT_EQ(lines[19], "option name Passed Pawns type spin default 100 min 0 max 400");
    EXPECT_EQ(lines[20], "option name Threads type spin default 1 min 1 max 256");
    EXPECT_EQ(lines[21], "option name MultiPV type spin default 1 min 1 max 256");
    EXPECT_EQ(lines[22], "option name UCI_LimitStrength type check default false");
    EXPECT_EQ(lines[23], "option name UCI_Elo type spin default 1500 min 800 max 2400");
}

TEST_F(EngineOptionTest, OverlongValueIsCutToOneLine) {
    engine::option_set("BookFile", std::string(20000, 'x').c_str());
    engine::option_list();
    std::vector<std::string> lines = sent();
    ASSERT_EQ(lines.size(), engine::SyzygyBuilt ? 28u : 24u);
    // sent() drops the newline, so 4094 counts text alone. "option name BookFile type string
    // default " takes 41 characters, which leaves 4053 of the 20000 x's.
    EXPECT_EQ(lines[3].size(), 4094u);
    EXPECT_EQ(lines[3].rfind("option name BookFile type string default xxx", 0), 0u);
    // The next option starts on a line of its own, so the cut has kept the newline of the long
    // line.
    EXPECT_EQ(lines[4].rfind("option name NullMove Pruning", 0), 0u);
}
