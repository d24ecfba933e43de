// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a GUI sees it: XBoard reads the program's standard error together with its
// standard output, and a line holding "No such file" while the engine starts makes it give
// the program up as one that failed to start. GUIs that add an engine probe it, started with
// no arguments, with a few lines in one write, and read what comes before it ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/process.h"

using zz_test::Process;

namespace {

using Lines = std::vector<std::string>;

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A scratch folder, removed at the end, with a configuration that keeps the engine's book off.
class Scratch {
  public:
    Scratch() {
        std::string pattern = ::testing::TempDir() + "zz_gui_probe_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        std::ofstream(path_ + "/zeruzariz.ini") << "[engine]\nOwnBook = false\n";
    }
    ~Scratch() {
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
    zz_test::ProcessOptions options() const { return {"", path_, {}}; }

  private:
    std::string path_;
};

// The probe as one write, the program's whole output, and its exit status.
Lines probe(const Scratch& dir, const Lines& args, const std::string& input, int* status) {
    Process program(args, dir.options());
    EXPECT_TRUE(program.write(input));
    Lines lines = program.read_all(30.0);
    *status = program.wait(30.0);
    return lines;
}

TEST(ProgramGuiStart, XboardProbeInOneWriteGetsTheWholeFeatureList) {
    Scratch dir;
    for (const Lines& args : {Lines{}, Lines{"--xboard"}}) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        int status = -1;
        const Lines lines = probe(dir, args, "xboard\nprotover 2\nquit\n", &status);
        EXPECT_EQ(status, 0);
        // The version line and the clock lines for "xboard" (before any protover), then
        // nothing but features, from done=0 to done=1.
        const Lines head = {"Chess", "TimeLimit[0] = 0", "TimeLimit[1] = 0", "feature done=0"};
        ASSERT_GT(lines.size(), head.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), head);
        EXPECT_EQ(lines.back(), "feature done=1");
        for (size_t i = head.size(); i < lines.size(); ++i)
            EXPECT_TRUE(starts_with(lines[i], "feature ")) << lines[i];
        EXPECT_NE(std::find(lines.begin(), lines.end(), "feature option=\"Hash -spin 16 4 65536\""),
                  lines.end());
    }
}

TEST(ProgramGuiStart, FirstLineChoosesTheModeWhenStartedWithoutArguments) {
    Scratch dir;
    int status = -1;
    // UCI as with --uci: the version line, then the engine's handshake.
    Lines lines = probe(dir, {}, "uci\nquit\n", &status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "VESK Chess 6.0.1");
    EXPECT_EQ(lines[1], "id name VESK Chess 6.0.1");
    EXPECT_EQ(lines.back(), "uciok");
    lines = probe(dir, {}, "uci\r\nisready\r\nquit\r\n", &status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "uciok");
    EXPECT_EQ(lines.back(), "readyok");

    // Anything else is the console's first line: banner, then the move played.
    lines = probe(dir, {}, "e4\nquit\n", &status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "VESK Chess 6.0.1");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1. e4"), lines.end());
    for (const std::string& line : lines) EXPECT_EQ(line.find("Invalid move"), std::string::npos);
}

// quit, or the end of input, ends the program during a search too (the engine's clock is an
// hour, its search would last a minute), and the answers to the lines before it come first.
TEST(ProgramGuiStart, QuitDuringASearchEndsTheProgram) {
    Scratch dir;
    const std::string start = "xboard\nprotover 2\nnew\nlevel 0 60 0\ntime 360000\n"
                              "otim 360000\n";
    const struct {
        const char* name;
        std::string input;
        bool close; // the end of input instead of quit
    } cases[] = {
        {"thinking", start + "d4\nping 7\nquit\n", false},
        {"analysing", start + "analyze\nping 7\nquit\n", false},
        {"end of input while thinking", start + "e4\nping 7\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process program({"--xboard"}, dir.options());
        ASSERT_TRUE(program.write(c.input));
        if (c.close) program.close_input();
        const Lines lines = program.read_all(30.0);
        EXPECT_EQ(program.wait(30.0), 0) << "still running";
        // The engine may get ready after the ping is answered.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "feature done=1"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "pong 7"), lines.end());
    }
}

TEST(ProgramGuiStart, MissingConfigurationFileIsNotReported) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool folder;         // a folder stands where the configuration file would be
        const char* message; // expected on standard error, empty for nothing
    } cases[] = {
        {"xboard mode, no file", {"--xboard"}, false, ""},
        {"xboard word, no file", {"xboard"}, false, ""},
        // Other failures are still reported, with the system's text.
        {"xboard mode, a folder", {"--xboard"}, true, ": Is a directory - using defaults\n"},
        // The file is optional in every mode; one that cannot be read is reported in each.
        {"console, no file", {"-q"}, false, ""},
        {"console, a folder", {"-q"}, true, ": Is a directory - using defaults\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = ::testing::TempDir() + "zz_gui_start_XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        const std::string ini = dir + "/zeruzariz.ini";
        if (c.folder) {
            ASSERT_EQ(mkdir(ini.c_str(), 0700), 0);
        }
        zz_test::ProcessOptions options;
        options.cwd = dir;
        options.env = {"ZERUZARIZ_PKGDATADIR=" + dir};
        {
            Process program(c.args, options);
            program.write_line("xboard");
            program.write_line("protover 2");
            program.write_line("ping 5");
            ASSERT_TRUE(program.read_until("pong 5", zz_test::AnswerSeconds))
                << program.error_output();
            program.write_line("quit");
            EXPECT_EQ(program.wait(zz_test::AnswerSeconds), 0);
            const std::string error = program.error_output();
            if (c.message[0] == '\0') {
                EXPECT_EQ(error, "");
            } else {
                EXPECT_EQ(error, "Can't open file \"" + ini + "\"" + c.message);
            }
        }
        if (c.folder) rmdir(ini.c_str());
        rmdir(dir.c_str());
    }
}

} // namespace
