// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a GUI sees it: XBoard reads the program's standard error together with its
// standard output, and a line holding "No such file" while the engine starts makes it give
// the program up as one that failed to start.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/process.h"

using zz_test::Process;

namespace {

TEST(ProgramGuiStart, MissingConfigurationFileIsNotReportedToAGui) {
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
        // At the console the person is told.
        {"console, no file", {"-q"}, false, ": No such file or directory - using defaults\n"},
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
