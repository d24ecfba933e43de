// SPDX-License-Identifier: GPL-3.0-or-later
// The players database: results recorded per opponent, the orders of the
// listing, and damaged, full or unwritable files left as they are.
#include "files_support.h"

#include "frontend/players.h"

#include <fcntl.h>
#include <sys/stat.h>

using files_test::ReadFile;
using files_test::ScratchDir;
using files_test::WriteFile;
using model_test::Printed;

namespace {

// Runs f with standard input read from the text.
std::string WithInput(const std::string& input, const std::function<void()>& f) {
    WriteFile("stdin.txt", input);
    const int saved = dup(0);
    const int fd = open("stdin.txt", O_RDONLY);
    EXPECT_GE(fd, 0);
    dup2(fd, 0);
    close(fd);
    const std::string out = Printed(f);
    dup2(saved, 0);
    close(saved);
    return out;
}

TEST(Players, ResultsAreCountedPerWholeName) {
    ScratchDir dir;
    struct Step {
        const char* name;
        const char* result;
    };
    const Step steps[] = {
        {"Al", "1-0"},        {"Alice", "0-1"},        {"Al", "1/2-1/2"},
        {"Bob Smith", "1-0"}, {"BobSmith", "0-1 {x}"}, {"Alice", "*"},
    };
    for (const Step& s : steps) {
        const std::string out = Printed([&] { DBUpdatePlayer(s.name, s.result); });
        EXPECT_EQ(out, "") << s.name;
    }
    // Written in "reverse" order: BobSmith once had won every game, and the
    // order among equals stays.
    EXPECT_EQ(ReadFile("players.dat"), "BobSmith 1 1 0\n"
                                       "Al 1 0 1\n"
                                       "Alice 0 1 1\n");
    EXPECT_FALSE(std::ifstream("players.dat.tmp").good());
}

TEST(Players, FirstResultCreatesTheFile) {
    ScratchDir dir;
    Printed([] { DBUpdatePlayer("Zed", "1-0"); });
    EXPECT_EQ(ReadFile("players.dat"), "Zed 1 0 0\n");
}

TEST(Players, ListingInEachOrder) {
    ScratchDir dir;
    WriteFile("players.dat", "Carl 1 1 2\n"
                             "Ann 2 2 0\n"
                             "Bea 3 0 1\n"
                             "Dan 1 0 0\n"
                             "Eve 0 0 0\n");
    struct Case {
        const char* order;
        const char* listing;
    };
    const Case cases[] = {
        {"score", "Dan 100% 1 0 0\nBea 88% 3 0 1\nCarl 50% 1 1 2\nAnn 50% 2 2 0\nEve  0% 0 0 0\n"},
        {"name", "Ann 50% 2 2 0\nBea 88% 3 0 1\nCarl 50% 1 1 2\nDan 100% 1 0 0\nEve  0% 0 0 0\n"},
        {"reverse",
         "Dan 100% 1 0 0\nCarl 50% 1 1 2\nAnn 50% 2 2 0\nBea 88% 3 0 1\nEve  0% 0 0 0\n"},
        {"rscore", "Carl 50% 1 1 2\nAnn 50% 2 2 0\nBea 88% 3 0 1\nDan 100% 1 0 0\nEve  0% 0 0 0\n"},
        {"scores", "Dan 100% 1 0 0\nBea 88% 3 0 1\nCarl 50% 1 1 2\nAnn 50% 2 2 0\nEve  0% 0 0 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed([&] { DBListPlayer(c.order); }), c.listing) << c.order;
}

// Counters near the largest int: sums and scores must not wrap, and one more
// result keeps a counter at its largest.
TEST(Players, LargeCountersNeitherWrapNorOverflow) {
    ScratchDir dir;
    WriteFile("players.dat", "Big 2147483647 2147483647 2147483647\n"
                             "Small 1 0 0\n");
    EXPECT_EQ(Printed([] { DBListPlayer("score"); }),
              "Small 100% 1 0 0\nBig 50% 2147483647 2147483647 2147483647\n");
    Printed([] { DBUpdatePlayer("Big", "1-0"); });
    EXPECT_EQ(ReadFile("players.dat"), "Small 1 0 0\nBig 2147483647 2147483647 2147483647\n");
}

TEST(Players, ListingPausesAfterEveryTenRecords) {
    ScratchDir dir;
    std::string file;
    for (int i = 0; i < 25; ++i) file += "P" + std::to_string(100 + i) + " 1 0 0\n";
    WriteFile("players.dat", file);
    std::string listing;
    for (int i = 0; i < 25; ++i) {
        listing += "P" + std::to_string(100 + i) + " 100% 1 0 0\n";
        if (i == 9 || i == 19) listing += "[Type a character to continue.]\n";
    }
    // Each pause takes one line of input; at the end of input they stop waiting.
    for (const char* input : {"x\n\n", "", "x\n"}) {
        std::string rest;
        const std::string out = WithInput(input, [&] { DBListPlayer("rscore"); });
        EXPECT_EQ(out, listing) << input;
    }
    // The line after the two taken is left for the program.
    WithInput("a\nb\nnext\n", [&] {
        DBListPlayer("rscore");
        char left[16] = {};
        EXPECT_EQ(read(0, left, sizeof left - 1), 5);
        EXPECT_STREQ(left, "next\n");
    });
}

TEST(Players, DamagedFileIsReportedAndKept) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const std::string kept = "players.dat left as it is: mend it, then record the result again\n";
    const Case cases[] = {
        {"text for a counter", "Ann 1 0 0\nBob one 0 0\n",
         "players.dat: line 2 is damaged: Bob one 0 0\n" + kept},
        {"missing counter", "Ann 1 0\n", "players.dat: line 1 is damaged: Ann 1 0\n" + kept},
        {"extra field", "Ann 1 0 0 7\n", "players.dat: line 1 is damaged: Ann 1 0 0 7\n" + kept},
        {"negative counter", "Ann 1 -2 0\n", "players.dat: line 1 is damaged: Ann 1 -2 0\n" + kept},
        {"counter larger than an int", "Ann 214748483647 0 0\n",
         "players.dat: line 1 is damaged: Ann 214748483647 0 0\n" + kept},
        {"counter just past the largest int", "Ann 1 2147483648 0\n",
         "players.dat: line 1 is damaged: Ann 1 2147483648 0\n" + kept},
        {"name too long", std::string(50, 'n') + " 1 0 0\n",
         "players.dat: line 1 is damaged: " + std::string(50, 'n') + " 1 0 0\n" + kept},
    };
    for (const Case& c : cases) {
        WriteFile("players.dat", c.file);
        const std::string out = Printed([] { DBUpdatePlayer("Ann", "1-0"); });
        EXPECT_EQ(out, c.message) << c.what;
        EXPECT_EQ(ReadFile("players.dat"), c.file) << c.what;
    }
    // Blank lines and CR LF line ends are no damage.
    WriteFile("players.dat", "Ann 1 0 0\r\n\nBob 0 1 0\r\n");
    EXPECT_EQ(Printed([] { DBUpdatePlayer("Ann", "1-0"); }), "");
    EXPECT_EQ(ReadFile("players.dat"), "Ann 2 0 0\nBob 0 1 0\n");
}

TEST(Players, FullDatabaseRefusesNewNames) {
    ScratchDir dir;
    std::string file;
    for (int i = 0; i < MAXPLAYERS; ++i) file += "P" + std::to_string(i) + " 0 1 0\n";
    WriteFile("players.dat", file);
    std::string out = Printed([] { DBUpdatePlayer("Newcomer", "1-0"); });
    EXPECT_EQ(out, "players.dat is full (500 players): result for Newcomer not recorded\n");
    EXPECT_EQ(ReadFile("players.dat"), file);
    // A known name is still counted.
    EXPECT_EQ(Printed([] { DBUpdatePlayer("P7", "1-0"); }), "");
    EXPECT_NE(ReadFile("players.dat").find("P7 1 1 0\n"), std::string::npos);
    // A file with more records than the table holds is not rewritten.
    WriteFile("players.dat", file + "Extra 1 0 0\n");
    out = Printed([] { DBUpdatePlayer("P7", "1-0"); });
    EXPECT_EQ(out, "players.dat: more than 500 players; the rest is not read\n"
                   "players.dat left as it is: mend it, then record the result again\n");
    EXPECT_EQ(ReadFile("players.dat"), file + "Extra 1 0 0\n");
}

TEST(Players, UnwritableTemporaryKeepsTheOldFile) {
    ScratchDir dir;
    WriteFile("players.dat", "Ann 1 0 0\n");
    // A directory in the way of the temporary file: no one can open it for writing.
    ASSERT_EQ(mkdir("players.dat.tmp", 0700), 0);
    const std::string out = Printed([] { DBUpdatePlayer("Ann", "1-0"); });
    EXPECT_EQ(out.rfind("Cannot write players.dat.tmp: ", 0), 0u) << out;
    EXPECT_NE(out.find("; players database not updated\n"), std::string::npos) << out;
    EXPECT_EQ(ReadFile("players.dat"), "Ann 1 0 0\n");
}

TEST(Players, EmptyNameIsNotRecorded) {
    ScratchDir dir;
    EXPECT_EQ(Printed([] { DBUpdatePlayer("  ", "1-0"); }),
              "No opponent name: players database not updated\n");
    EXPECT_FALSE(std::ifstream("players.dat").good());
}

} // namespace
