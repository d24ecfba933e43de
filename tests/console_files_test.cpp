// SPDX-License-Identifier: GPL-3.0-or-later
// The console's file commands run in the real program: the solver with its
// report lines, games saved and loaded, positions saved, and the players
// database kept by name and result.
#include "frontend/solve.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A fresh directory for the program's files, removed afterwards.
class Scratch {
  public:
    // Tests must check that path() is not empty before using the object: if mkdtemp fails, path_
    // is "" and file("a") would name "/a" in the root directory. mkdtemp writes the real name over
    // the X's, hence the writable array.
    Scratch() {
        char templ[] = "/tmp/zz-console-files-XXXXXX";
        const char* made = mkdtemp(templ);
        path_ = made ? made : "";
    }
    // The empty check keeps rm from being run when no directory was made.
    ~Scratch() {
        if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) return;
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before a program started afterwards reads it.
        std::ofstream(file(name), std::ios::binary) << text;
    }
    // A file that does not exist reads as "", so it shows up as a failed comparison in the test.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Runs the program at the console on the input lines and returns its output.
Lines RunProgram(const Scratch& dir, const std::string& input) {
    zz_test::ProcessOptions options;
    // File names in the commands are relative, so the working directory is what places them in the
    // scratch directory.
    options.cwd = dir.path();
    zz_test::Process program({}, options);
    program.write(input);
    program.close_input();
    // Short runs: no search takes long, and the end of input ends the program.
    Lines lines = program.read_all(zz_test::AnswerSeconds);
    EXPECT_EQ(program.wait(zz_test::AnswerSeconds), 0);
    return lines;
}

// The lines that begin with one of the prefixes, in order.
Lines Picked(const Lines& lines, const std::vector<std::string>& prefixes) {
    Lines out;
    for (const std::string& line : lines)
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                // One match is enough: the break keeps a line that fits two prefixes from being
                // listed twice.
                out.push_back(line);
                break;
            }
    return out;
}

// Output that starts with none of these is dropped before the comparison, so a new kind of report
// line needs its prefix here to be tested.
const std::vector<std::string> report = {
    "\"", "id: ", "Correct=", "Total nodes", "No legal", "Skipped", "Error opening", "1-0", "0-1"};

TEST(ConsoleSolve, SuiteIsScoredWithTheReportLines) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    // The scholar's mate ends a game: the adapter's result line for it is shown
    // with it and is not taken for the next position's answer.
    dir.write("mini.epd",
              "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "
              "\"scholar\";\n"
              "# a comment\n"
              "6k1/5ppp/8/8/8/8/5PPP/1r1R2K1 b - - bm Rxd1#; id \"back rank\";\n"
              "7k/5Q2/6K1/8/8/8/8/8 b - - bm Kh8; id \"stalemate\";\n"
              "8/8/8/8/8/8/8/8 w - - bm e4; id \"no kings\";\n"
              "3qr1k1/5ppp/8/8/8/8/4QPPP/4R1K1 w - - bm Qe4; id \"wrong bm\";\n");
    const Lines run = {
        "\"scholar\" : Best move = Qxf7#",
        "1-0 {White mates}",
        "id: \"scholar\" : Correct:  <Qxf7#> Qxf7#",
        "Correct=1 Total=1",
        "\"back rank\" : Best move = Rxd1#",
        "0-1 {Black mates}",
        "id: \"back rank\" : Correct:  <Rxd1#> Rxd1#",
        "Correct=2 Total=2",
        "\"stalemate\" : Best move = Kh8",
        "No legal move in this position",
        "id: \"stalemate\" : Incorrect:  <> Kh8",
        "Correct=2 Total=3",
        "Skipped line 5 of mini.epd: not a valid position",
        "\"wrong bm\" : Best move = Qe4",
        "id: \"wrong bm\" : Incorrect:  <Qxe8+> Qe4",
        "Correct=2 Total=4",
        "Total nodes = 0",
    };
    // Each run reads the file from its start.
    Lines expected = run;
    // Both spellings of the command must give the same report, with the tally starting again from
    // zero. A missing file gives its error and the node total, but no "Correct=" line.
    expected.insert(expected.end(), run.begin(), run.end());
    expected.push_back("Error opening file missing.epd");
    expected.push_back("Total nodes = 0");
    const Lines out =
        RunProgram(dir, "st 1\nsolve mini.epd\nsolveepd mini.epd\nsolve missing.epd\nquit\n");
    EXPECT_EQ(Picked(out, report), expected);
}

TEST(ConsoleSolve, AnswerMatchesTheBestMoveAsAWholeMove) {
    struct Case {
        const char* answer;
        const char* moves;
        bool right;
    };
    // A mark may be missing from the answer but not from the listed move: "Qg6" fits "Qg6+", while
    // "Qg6+" does not fit "Qg6". Several moves may be listed, and an empty string on either side
    // never matches.
    const Case cases[] = {
        {"Qg6", "Qg6", true},      {"Qg6", "Qg6+", true},     {"Qg6+", "Qg6+", true},
        {"Qg6+", "Qg6", false},    {"O-O", "O-O-O", false},   {"O-O-O", "O-O", false},
        {"O-O", "O-O", true},      {"Nf3", "Nc3 Nf3!", true}, {"Nf", "Nf3", false},
        {"Rd1", "Rd1# Rd8", true}, {"", "e4", false},         {"e4", "", false},
        {"e4", "  e4  ", true},    {"exd5", "exd5?!", true},  {"e8=Q", "e8=Q+", true},
        {"e8=Q", "e8=N", false},   {"Rxd1#", "Rxd1#", true},  {"Bb5", "Bb5x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolutionMatches(c.answer, c.moves), c.right) << c.answer << " / " << c.moves;
}

TEST(ConsoleFiles, GameSavedLoadedAndSavedAgain) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    // "new" clears the game between the save and the load, so two.pgn and pos.epd can only come
    // from what was read back from one.pgn.
    const Lines out = RunProgram(dir, "force\ne4\nc5\nNf3\nd6\npgnsave one.pgn\nnew\n"
                                      "pgnload one.pgn\npgnsave two.pgn\nepdsave pos.epd\nquit\n");
    const std::string one = dir.read("one.pgn");
    EXPECT_NE(one.find("[Result \"*\"]\n"), std::string::npos) << one;
    EXPECT_NE(one.find("\n1. e4 c5 2. Nf3 d6 *\n\n"), std::string::npos) << one;
    // The checks above show that one.pgn has content, so this equality cannot be met by two empty
    // strings.
    EXPECT_EQ(dir.read("two.pgn"), one);
    EXPECT_EQ(dir.read("pos.epd"),
              "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm 1; id 1;\n");
}

TEST(ConsoleFiles, ResultGoesToTheGameFileAndThePlayersDatabase) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    // "Al" is a prefix of the new player's name, so a lookup by prefix would wrongly change this
    // record.
    dir.write("players.dat", "Al 2 0 0\n");
    const Lines out = RunProgram(
        dir, "force\nname Alice Cooper\ne4\ne5\nresult 1-0 {White wins}\nlist name\nquit\n");
    // The database drops the space from the name, while the game file's White tag keeps it. The
    // win adds 1 to the first number.
    EXPECT_EQ(dir.read("players.dat"), "Al 2 0 0\nAliceCooper 1 0 0\n");
    // No save command is in the input: the result command itself writes this file.
    const std::string game = dir.read("game.000");
    EXPECT_NE(game.find("[White \"Alice Cooper\"]\n"), std::string::npos) << game;
    EXPECT_NE(game.find("[Result \"1-0\"]\n"), std::string::npos) << game;
    EXPECT_NE(game.find("1. e4 e5 1-0 {White wins}\n"), std::string::npos) << game;
    EXPECT_EQ(Picked(out, {"Al"}), (Lines{"Al 100% 2 0 0", "AliceCooper 100% 1 0 0"}));
}

TEST(ConsoleSolve, SuiteToolEndsWithTheTally) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    dir.write("two.epd", "6rk/6pp/8/6N1/8/8/1Q6/6K1 w - - bm Nf7#; id \"smothered\";\n"
                         "3qr1k1/5ppp/8/8/8/8/4QPPP/4R1K1 w - - bm Qe4; id \"wrong\";\n");
    // A tool that stops answering is ended, so that the test fails rather than hangs.
    const std::string command =
        "timeout " + std::to_string(static_cast<int>(zz_test::SearchSeconds)) +
        " '" ZZ_TEST_DATA_DIR "/../../tools/solve-suite' --program '" ZZ_BUILD_DIR "/zeruzariz' '" +
        dir.file("two.epd") + "' > '" + dir.file("out.txt") + "' 2>&1";
    // The tool has to exit with 0 even though one of its two answers is wrong; timeout gives a
    // non-zero status when it ends the tool.
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("out.txt");
    std::istringstream out(dir.read("out.txt"));
    Lines lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << dir.read("out.txt");
    EXPECT_EQ(lines[0], "id: \"smothered\" : Correct:  <Nf7#> Nf7#");
    EXPECT_EQ(lines[1], "id: \"wrong\" : Incorrect:  <Qxe8+> Qe4");
    // Only the start is compared, because the time that follows differs from run to run.
    EXPECT_EQ(lines[2].rfind("solved 1 of 2 time ", 0), 0u) << lines[2];
}

} // namespace
