// SPDX-License-Identifier: GPL-3.0-or-later
// The command pattern matcher and the word parser.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter/parse.h"

namespace {

// Runs adapter::match and the parse functions on fixed texts and compares what they return and
// store. A table case pairs a pattern with a line, the expected verdict and the pieces its stars
// should capture. Those pieces are read from the shared array adapter::Star, so each check follows
// its successful match before another match runs. The parser tests keep their state in a parse_t
// instead: open it, add keywords where strings must stop at them, read words and strings in turn,
// then close it.
struct MatchCase {
    const char* pattern;
    const char* line;
    bool matches;
    std::vector<std::string> stars;
};

TEST(AdapterParseMatch, PatternsCaptureTheShortestPieces) {
    // With "level * *:* *" and "level 0 2:30 5" the first star stops at the first blank ("0"), the
    // second at the colon ("2"), the third at the next blank ("30"), and the last takes the rest
    // ("5"). A final star keeps inner blanks but loses trailing ones, as in "John  Smith".
    const MatchCase cases[] = {
        {"level * * *", "level 40 5 0", true, {"40", "5", "0"}},
        {"level * *:* *", "level 0 2:30 5", true, {"0", "2", "30", "5"}},
        {"level * *:* *", "level 40 5:00 0", true, {"40", "5", "00", "0"}},
        {"level * *:* *", "level 40 5 0", false, {}},
        {"level * * *", "level 40 5", false, {}},
        // A blank stands for any run of blanks; trailing blanks are allowed.
        {"level * * *", "level   40  5\t0  ", true, {"40", "5", "0"}},
        {"usermove *", "usermove   e2e4  ", true, {"e2e4"}},
        {"name *", "name John  Smith ", true, {"John  Smith"}},
        {"ping *", "ping", false, {}},
        {"ping *", "ping ", false, {}},
        {"st *", "st 10", true, {"10"}},
        {"new", "new", true, {}},
        {"new", "new  ", true, {}},
        {"new", "newx", false, {}},
        {"new", " new", false, {}},
        {"go", "Go", false, {}},
        {"result * {*}", "result 1-0 {White mates}", true, {"1-0", "White mates"}},
        {"result * {*}", "result 1-0 { White mates }", false, {}},
        {"result * { * }", "result 1-0 { White mates }", true, {"1-0", "White mates"}},
        {"result * {*}", "result 1-0", false, {}},
        {"rating * *", "rating 2100 1900", true, {"2100", "1900"}},
        {"memory *", "memory 64", true, {"64"}},
        {"memory", "memory 64", false, {}},
        {".", ".", true, {}},
    };
    for (const auto& c : cases) {
        char line[256];
        // match gets a writable copy, so the untouched literal in c.line can show afterwards
        // whether a failed match changed the buffer.
        std::snprintf(line, sizeof(line), "%s", c.line);
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.line);
        ASSERT_EQ(adapter::match(line, c.pattern), c.matches);
        if (!c.matches) {
            EXPECT_STREQ(line, c.line) << "a failed match must leave the line as it was";
            continue;
        }
        for (size_t i = 0; i < c.stars.size(); ++i) EXPECT_EQ(adapter::Star[i], c.stars[i]);
    }
}

TEST(AdapterParseMatch, PathologicalLinesStillGetAnAnswer) {
    // Many candidate split points for every star: the matcher must not try them all blindly.
    std::string text = "level";
    for (int i = 0; i < 900; ++i) text += " 1:1";
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    // No "x" occurs in the text, so this pattern can fail only at its very end, after every star
    // has found candidates. The next call reuses the same buffer and relies on this failure
    // leaving it intact.
    EXPECT_FALSE(adapter::match(line.data(), "level * *:* * x"));
    EXPECT_TRUE(adapter::match(line.data(), "level * *:* *"));
    EXPECT_STREQ(adapter::Star[0], "1:1");
    EXPECT_STREQ(adapter::Star[1], "1");
    EXPECT_STREQ(adapter::Star[2], "1");
}

TEST(AdapterParseWords, StringsEndAtTheNextKeyword) {
    adapter::parse_t parse;
    adapter::parse_open(&parse, "  name NullMove Pruning  type combo default Fail High var Always");
    // Keywords must be known before the first string is read: "type" is what ends "NullMove
    // Pruning", and without it the string would run on.
    for (const char* keyword : {"name", "type", "default", "var"}) {
        adapter::parse_add_keyword(&parse, keyword);
    }
    char word[64], text[64];
    std::vector<std::pair<std::string, std::string>> items;
    while (adapter::parse_get_word(&parse, word, sizeof(word))) {
        ASSERT_TRUE(adapter::parse_get_string(&parse, text, sizeof(text)));
        items.emplace_back(word, text);
    }
    adapter::parse_close(&parse);
    const std::vector<std::pair<std::string, std::string>> expected = {{"name", "NullMove Pruning"},
                                                                       {"type", "combo"},
                                                                       {"default", "Fail High"},
                                                                       {"var", "Always"}};
    EXPECT_EQ(items, expected);
}

TEST(AdapterParseWords, LongTextIsCutToTheBuffer) {
    adapter::parse_t parse;
    adapter::parse_open(&parse, "abcdefghij klmnop qr");
    char small[5];
    ASSERT_TRUE(adapter::parse_get_word(&parse, small, sizeof(small)));
    EXPECT_STREQ(small, "abcd");
    ASSERT_TRUE(adapter::parse_get_string(&parse, small, sizeof(small)));
    // The string is "klmnop qr" cut to four characters and a terminator. The part that did not fit
    // is dropped, so the next read finds nothing left.
    EXPECT_STREQ(small, "klmn");
    EXPECT_FALSE(adapter::parse_get_word(&parse, small, sizeof(small)));
    adapter::parse_close(&parse);

    adapter::parse_open(&parse, "   ");
    EXPECT_FALSE(adapter::parse_get_string(&parse, small, sizeof(small)));
    EXPECT_STREQ(small, "");
    adapter::parse_close(&parse);
}

} // namespace
