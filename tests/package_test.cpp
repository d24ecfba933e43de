// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package made by the build's "deb" target: its name, its control fields, the
// files it holds in Debian's layout with the xboard plugin entry and logo, and the program
// unpacked from it playing from the books it carries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/book_file.h"
#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::ProcessOptions;

namespace {

constexpr double Answer = 60.0;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command's standard output, or nothing when it fails.
bool command_output(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
    return pclose(pipe) == 0;
}

bool have_program(const char* name) {
    std::string out;
    return command_output(std::string("command -v ") + name + " 2>/dev/null", &out);
}

class DebianPackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
#ifdef ZZ_SANITIZED
        skip_ = "the package is built and checked by the plain build";
        return;
#endif
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg", "file"}) {
            if (!have_program(tool)) {
                skip_ = std::string(tool) + " is not installed (packages dpkg-dev and file)";
                return;
            }
        }
        std::string arch;
        if (!command_output("dpkg --print-architecture", &arch)) return;
        arch.erase(arch.find_last_not_of("\n") + 1);
        std::string pattern = testing::TempDir() + "zz_package_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        package_ = std::string(ZZ_BUILD_DIR) + "/zeruzariz_6.0.1-1_" + arch + ".deb";
        // Each test runs in a process of its own, and they may run at once: one at a time
        // builds the package and unpacks it.
        const int lock = open(ZZ_BUILD_DIR "/deb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) return;
        std::remove(package_.c_str());
        const std::string command = std::string("'") + ZZ_CMAKE_COMMAND + "' --build '" +
                                    ZZ_BUILD_DIR + "' --target deb > '" + root_ +
                                    "/build.log' 2>&1";
        built_ = std::system(command.c_str()) == 0 && access(package_.c_str(), R_OK) == 0;
        // A copy of its own, which a later build cannot take away.
        const std::string copy = root_ + "/" + package_.substr(package_.rfind('/') + 1);
        built_ = built_ && std::system(("cp '" + package_ + "' '" + copy + "'").c_str()) == 0;
        close(lock);
        package_ = copy;
        const std::string unpack = "dpkg-deb -x '" + package_ + "' '" + root_ + "/unpacked'";
        unpacked_ = built_ && std::system(unpack.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        if (root_.empty()) return;
        if (std::system(("rm -rf '" + root_ + "'").c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", root_.c_str());
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(built_) << read_text(root_ + "/build.log");
        ASSERT_TRUE(unpacked_);
    }

    static inline std::string skip_, root_, package_;
    static inline bool built_ = false, unpacked_ = false;
};

TEST_F(DebianPackage, HoldsTheFilesInDebiansLayout) {
    std::string listing;
    ASSERT_TRUE(command_output("dpkg-deb -c '" + package_ + "'", &listing));
    // Mode, owner and path of every regular file.
    std::vector<std::string> files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> w = zz_test::split_words(line);
        if (w.size() >= 6 && w[0][0] == '-') files.push_back(w[0] + " " + w[1] + " " + w.back());
    }
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected = {
        "-rw-r--r-- root/root ./usr/share/doc/zeruzariz/changelog.Debian.gz",
        "-rw-r--r-- root/root ./usr/share/doc/zeruzariz/copyright",
        "-rw-r--r-- root/root ./usr/share/games/plugins/logos/zeruzariz.png",
        "-rw-r--r-- root/root ./usr/share/games/plugins/xboard/zeruzariz.eng",
        "-rw-r--r-- root/root ./usr/share/games/zeruzariz/book.bin",
        "-rw-r--r-- root/root ./usr/share/games/zeruzariz/book_small.bin",
        "-rw-r--r-- root/root ./usr/share/games/zeruzariz/zeruzariz.ini",
        "-rw-r--r-- root/root ./usr/share/man/man6/zeruzariz.6.gz",
        "-rwxr-xr-x root/root ./usr/games/zeruzariz",
    };
    EXPECT_EQ(files, expected) << listing;

    const std::string dir = root_ + "/unpacked";
    // What XBoard reads to list the program: the plugin standard's first line, the command, the
    // variants.
    EXPECT_EQ(read_text(dir + "/usr/share/games/plugins/xboard/zeruzariz.eng"),
              "plugin spec 0.0\nzeruzariz --xboard\nchess\n");
    // A PNG of 100 by 50 pixels, as the other engines' logos.
    const std::string logo = read_text(dir + "/usr/share/games/plugins/logos/zeruzariz.png");
    ASSERT_GE(logo.size(), 24u);
    EXPECT_EQ(logo.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(logo.substr(12, 12), std::string("IHDR\0\0\0\x64\0\0\0\x32", 12));
    // Debian's machine-readable copyright file: the program's licence and the opening data's.
    const std::string copyright = read_text(dir + "/usr/share/doc/zeruzariz/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    for (const char* part :
         {"\nFiles: *\n", "\nLicense: GPL-3.0-or-later\n", "\nFiles: data/openings/*\n",
          "\nLicense: CC0-1.0\n", "/usr/share/common-licenses/GPL-3",
          "/usr/share/common-licenses/CC0-1.0"})
        EXPECT_NE(copyright.find(part), std::string::npos) << part;
    // The manual, compressed, names the data folder of this layout.
    std::string manual;
    ASSERT_TRUE(
        command_output("gzip -dc '" + dir + "/usr/share/man/man6/zeruzariz.6.gz'", &manual));
    EXPECT_EQ(manual.rfind(".TH ZERUZARIZ 6 ", 0), 0u);
    EXPECT_NE(manual.find("\n.I /usr/share/games/zeruzariz\n"), std::string::npos);
    EXPECT_NE(manual.find("\n.I /usr/share/doc/zeruzariz/copyright\n"), std::string::npos);
}

TEST_F(DebianPackage, ControlFieldsNameTheLibrariesTheProgramNeeds) {
    std::string fields;
    ASSERT_TRUE(command_output(
        "dpkg-deb -f '" + package_ + "' Package Version Section Priority Depends", &fields));
    EXPECT_NE(fields.find("Package: zeruzariz\nVersion: 6.0.1-1\nSection: games\n"
                          "Priority: optional\nDepends: "),
              std::string::npos)
        << fields;
    // Worked out from the binary: the C and C++ run-time libraries, with their versions.
    for (const char* library : {"libc6 (>= ", "libstdc++6 (>= "})
        EXPECT_NE(fields.find(library), std::string::npos) << fields;
}

// Book answers come at once with no node searched.
bool book_answer(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line_matches(line, "info depth 1 seldepth 0 score cp 1 time %d nodes 0 pv %m"))
            return true;
    return false;
}

TEST_F(DebianPackage, UnpackedProgramPlaysFromItsBooks) {
    const std::string data = root_ + "/unpacked/usr/share/games/zeruzariz";
    const std::vector<std::string> own_book_moves = zz_test::book_moves(
        zz_test::read_book(data + "/book_small.bin"),
        zz_test::book_key("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ASSERT_FALSE(own_book_moves.empty());
    const std::vector<std::string> replies_to_e4 = zz_test::book_moves(
        zz_test::read_book(data + "/book.bin"),
        zz_test::book_key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    ASSERT_FALSE(replies_to_e4.empty());
    const std::string elsewhere = root_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);

    // Told where its data is, and on its own from where it stands (as under /usr).
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"ZERUZARIZ_PKGDATADIR=" + data}, std::vector<std::string>{}}) {
        SCOPED_TRACE(env.empty() ? "found beside the program" : "ZERUZARIZ_PKGDATADIR");
        ProcessOptions options;
        options.program = root_ + "/unpacked/usr/games/zeruzariz";
        options.cwd = elsewhere;
        options.env = env;
        if (env.empty()) unsetenv("ZERUZARIZ_PKGDATADIR");
        {
            // The engine's own book in UCI mode.
            Process engine({"--uci"}, options);
            for (const char* line : {"uci", "position startpos", "go wtime 60000 btime 60000"})
                ASSERT_TRUE(engine.write_line(line));
            auto lines = engine.read_until("bestmove", Answer);
            ASSERT_TRUE(lines);
            EXPECT_TRUE(book_answer(*lines)) << lines->back();
            ASSERT_TRUE(line_matches(lines->back(), "bestmove %m")) << lines->back();
            const std::string move = lines->back().substr(9);
            EXPECT_NE(std::find(own_book_moves.begin(), own_book_moves.end(), move),
                      own_book_moves.end())
                << move;
            ASSERT_TRUE(engine.write_line("quit"));
            EXPECT_EQ(engine.wait(Answer), 0);
            EXPECT_EQ(engine.error_output(), "");
        }
        {
            // The second book, as an xboard GUI switches it on; the engine's own book is off,
            // so only book.bin answers at once, as the adapter's log tells.
            std::ofstream(elsewhere + "/zeruzariz.ini")
                << "Log = true\nLogFile = adapter.log\n[engine]\nOwnBook = false\n";
            Process program({"--xboard"}, options);
            for (const char* line : {"xboard", "protover 2", "new", "book on", "usermove e2e4"})
                ASSERT_TRUE(program.write_line(line));
            auto lines = program.read_until("move ", Answer);
            ASSERT_TRUE(lines) << "no answer";
            const std::string move = lines->back().substr(5);
            EXPECT_NE(std::find(replies_to_e4.begin(), replies_to_e4.end(), move),
                      replies_to_e4.end())
                << move;
            ASSERT_TRUE(program.write_line("quit"));
            EXPECT_EQ(program.wait(Answer), 0);
            EXPECT_EQ(program.error_output(), "");
            const std::string log = read_text(elsewhere + "/adapter.log");
            EXPECT_NE(log.find("KORBIDEX *BOOK MOVE*\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("> ENGINE go "), std::string::npos) << log;
            std::remove((elsewhere + "/adapter.log").c_str());
            std::remove((elsewhere + "/zeruzariz.ini").c_str());
        }
    }
}

} // namespace
