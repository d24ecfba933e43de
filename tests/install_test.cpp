// SPDX-License-Identifier: GPL-3.0-or-later
// The program installed with "cmake --install" into a scratch prefix and run from an
// unrelated folder: what lands where, and that the installed program finds and plays from
// its shipped books.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// One limit in seconds for the waits below, both for an awaited line and for the program's exit.
// It bounds a hang; a quick answer ends the wait at once.
constexpr double Answer = zz_test::SearchSeconds;

#ifdef ZZ_HAVE_BOOKS
// A constant rather than #ifdef blocks in the tests, so the book checks are compiled in both kinds
// of build and skipped or reversed at run time.
constexpr bool HaveBooks = true;
#else
constexpr bool HaveBooks = false;
#endif
constexpr const char* NoBooks = "no opening data in this build: no books";

bool is_file(const std::string& path) {
    // A missing path and a folder of that name both give false, so a caller can also use this to
    // check that a file is absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string read_text(const std::string& path) {
    // Binary mode keeps the bytes as they are, which the comparison of the books needs. A file
    // that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string make_temp_dir(const char* name) {
    // mkdtemp writes the unique name over the X's in the string's own buffer, so after success
    // pattern is the path of the new folder. An empty result means failure.
    std::string pattern = testing::TempDir() + name + "_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

// A scratch prefix with the program installed, an empty folder to run it from, and both
// removed at the end.
class Installed : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, as one install serves them all. A step that
    // fails returns early and leaves installed_ false, which SetUp then turns into a failure of
    // each test.
    static void SetUpTestSuite() {
        // The installed program must find its data by itself.
        unsetenv("ZERUZARIZ_PKGDATADIR");
        root_ = make_temp_dir("zz_install");
        if (root_.empty()) return;
        prefix_ = root_ + "/prefix";
        elsewhere_ = root_ + "/elsewhere";
        if (mkdir(elsewhere_.c_str(), 0755) != 0) return;
        // The quotes keep a path with blanks as one word for the shell. The log lies in root_,
        // beside the prefix, so that it adds nothing to the installed tree and can still be shown
        // if the install fails.
        const std::string command = std::string("'") + ZZ_CMAKE_COMMAND + "' --install '" +
                                    ZZ_BUILD_DIR + "' --prefix '" + prefix_ + "' > '" + root_ +
                                    "/install.log' 2>&1";
        installed_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        // Without a scratch folder there is nothing to remove.
        if (root_.empty()) return;
        const std::string command = "rm -rf '" + root_ + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", root_.c_str());
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // prefix being complete. The install log is the failure message.
    void SetUp() override { ASSERT_TRUE(installed_) << read_text(root_ + "/install.log"); }

    // The installed program, started in the unrelated folder.
    static ProcessOptions installed_program(std::vector<std::string> env = {}) {
        // Callers may change the returned options before starting the program: the staged test
        // replaces the program, the book test the working folder.
        ProcessOptions options;
        options.program = prefix_ + "/bin/zeruzariz";
        options.cwd = elsewhere_;
        options.env = std::move(env);
        return options;
    }

    // Static because googletest makes a new fixture object for each test, while the install has to
    // outlive them all.
    static inline std::string root_, prefix_, elsewhere_;
    static inline bool installed_ = false;
};

TEST_F(Installed, FilesGoUnderThePrefix) {
    for (const char* file : {"bin/zeruzariz", "share/zeruzariz/zeruzariz.ini",
                             "share/man/man6/zeruzariz.6", "share/doc/zeruzariz/COPYING"}) {
        EXPECT_TRUE(is_file(prefix_ + "/" + file)) << file;
    }
    // is_file says nothing of permissions, so the execute bit is checked apart.
    EXPECT_EQ(access((prefix_ + "/bin/zeruzariz").c_str(), X_OK), 0);
    // The books are the ones the build made, or none without the opening data.
    for (const char* book : {"book.bin", "book_small.bin"}) {
        const std::string installed = prefix_ + "/share/zeruzariz/" + book;
        // Compared with HaveBooks, not just expected: a book missing from a build with books
        // fails, and so does a book turning up in a build without them.
        EXPECT_EQ(is_file(installed), HaveBooks) << book;
        if (HaveBooks) {
            EXPECT_EQ(read_text(installed), read_text(std::string(ZZ_BOOK_DIR "/") + book)) << book;
        }
    }
    const std::string licence = read_text(prefix_ + "/share/doc/zeruzariz/COPYING");
    // Position 0 means that the text opens the file. Together with the closing line looked for
    // below, this shows that the licence was not cut short.
    EXPECT_EQ(licence.find("                    GNU GENERAL PUBLIC LICENSE\n"
                           "                       Version 3, 29 June 2007\n"),
              0u);
    EXPECT_NE(licence.find("END OF TERMS AND CONDITIONS"), std::string::npos);
    const std::string manual = read_text(prefix_ + "/share/man/man6/zeruzariz.6");
    // rfind from position 0 can match only there, which makes it a test for the start of the text.
    EXPECT_EQ(manual.rfind(".TH ZERUZARIZ 6 ", 0), 0u);
    for (const char* section :
         {".SH OPTIONS", ".SH CONSOLE COMMANDS", ".SH FILES", ".SH ENVIRONMENT", ".SH EXAMPLES"}) {
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    }
}

TEST_F(Installed, SampleConfigurationChangesNothing) {
    // Every line is a comment or empty, but for the section line that the reader requires.
    std::ifstream in(prefix_ + "/share/zeruzariz/zeruzariz.ini");
    std::string line;
    int settings = 0, sections = 0;
    while (std::getline(in, line)) {
        if (line == "[engine]") {
            sections++;
            continue;
        }
        EXPECT_TRUE(line.empty() || line[0] == ';') << line;
        // Counts the commented settings, such as a line "; Name = value"; a line that is neither
        // empty nor a comment has already failed above.
        if (line.find('=') != std::string::npos) settings++;
    }
    // This also catches a file that could not be opened: it yields no lines, and so 0 sections.
    EXPECT_EQ(sections, 1);
    EXPECT_GT(settings, 20) << "the settings are shown, commented out";
}

// Book answers come at once with no node searched.
bool book_answer(const std::vector<std::string>& lines) {
    // One such line anywhere in the output is enough. Only the time and the move may differ; the
    // depth, score and node count are fixed.
    for (const std::string& line : lines)
        if (line_matches(line, "info depth 1 seldepth 0 score cp 1 time %d nodes 0 pv %m"))
            return true;
    return false;
}

TEST_F(Installed, UciModeWithOwnBookPlaysFromTheShippedBook) {
    if (!HaveBooks) GTEST_SKIP() << NoBooks;
    const struct {
        const char* position;
        const char* fen; // the same position
    } cases[] = {
        {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"position startpos moves e2e4 c7c5",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    };
    // The test reads the same installed file that the engine should use, so the expected moves
    // follow the book's contents and need no update when it changes.
    const std::vector<zz_test::BookEntry> book =
        zz_test::read_book(prefix_ + "/share/zeruzariz/book_small.bin");
    Process engine({"--uci"}, installed_program());
    ASSERT_TRUE(engine.write_line("uci"));
    ASSERT_TRUE(engine.read_until("uciok", Answer));
    ASSERT_TRUE(engine.write_line("setoption name OwnBook value true"));
    for (const auto& c : cases) {
        const std::vector<std::string> moves = zz_test::book_moves(book, zz_test::book_key(c.fen));
        // With no book move for the position the engine would have to search, and the checks below
        // would blame the engine for a gap in the book.
        ASSERT_FALSE(moves.empty()) << c.fen;
        // A weighted random choice: a few tries each.
        for (int i = 0; i < 4; i++) {
            // The position is sent again for each try, so the tries all choose among the same
            // moves.
            ASSERT_TRUE(engine.write_line(c.position));
            ASSERT_TRUE(engine.write_line("go wtime 60000 btime 60000"));
            auto lines = engine.read_until("bestmove", Answer);
            ASSERT_TRUE(lines) << c.position;
            EXPECT_TRUE(book_answer(*lines)) << c.position << ": " << lines->back();
            ASSERT_TRUE(line_matches(lines->back(), "bestmove %m")) << lines->back();
            // Skips "bestmove " with its blank, 9 characters: "bestmove e2e4" leaves "e2e4". The
            // match above comes first because substr throws on a line shorter than that.
            const std::string move = lines->back().substr(9);
            EXPECT_NE(std::find(moves.begin(), moves.end(), move), moves.end())
                << c.position << ": " << move;
        }
    }
    ASSERT_TRUE(engine.write_line("quit"));
    EXPECT_EQ(engine.wait(Answer), 0);
    EXPECT_EQ(engine.error_output(), "");
}

// OwnBook is on and the installed books are in their place, so a book answer here would mean that
// the variable had been passed over.
TEST_F(Installed, DataFolderFromTheEnvironmentStillWins) {
    // A folder without books: the engine searches.
    Process engine({"--uci"}, installed_program({"ZERUZARIZ_PKGDATADIR=" + elsewhere_}));
    for (const char* line :
         {"uci", "setoption name OwnBook value true", "position startpos", "go depth 2"}) {
        ASSERT_TRUE(engine.write_line(line));
    }
    auto lines = engine.read_until("bestmove", Answer);
    ASSERT_TRUE(lines);
    EXPECT_FALSE(book_answer(*lines));
    EXPECT_TRUE(line_matches(lines->back(), "bestmove %m ponder %m")) << lines->back();
    ASSERT_TRUE(engine.write_line("quit"));
    EXPECT_EQ(engine.wait(Answer), 0);
}

// DESTDIR is put before the prefix: the files land in stage/opt/zz while the prefix given is
// /opt/zz. The program must therefore find its books from where it really lies.
TEST_F(Installed, StagedInstallWithDestdirFindsItsOwnData) {
    if (!HaveBooks) GTEST_SKIP() << NoBooks;
    const std::string stage = root_ + "/stage";
    const std::string command = std::string("DESTDIR='") + stage + "' '" + ZZ_CMAKE_COMMAND +
                                "' --install '" + ZZ_BUILD_DIR + "' --prefix /opt/zz > '" + root_ +
                                "/stage.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(root_ + "/stage.log");
    EXPECT_TRUE(is_file(stage + "/opt/zz/share/zeruzariz/book_small.bin"));
    // Still started in the unrelated folder; only the program's path changes.
    ProcessOptions options = installed_program();
    options.program = stage + "/opt/zz/bin/zeruzariz";
    Process engine({"--uci"}, options);
    // OwnBook is not set here, so the book answer also depends on the engine's book being on by
    // default.
    for (const char* line : {"uci", "position startpos", "go movetime 5000"}) {
        ASSERT_TRUE(engine.write_line(line));
    }
    auto lines = engine.read_until("bestmove", Answer);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(book_answer(*lines)) << lines->back();
    ASSERT_TRUE(engine.write_line("quit"));
    EXPECT_EQ(engine.wait(Answer), 0);
}

// The moves of book.bin after 1. e4, in coordinates.
std::vector<std::string> book_replies_to_e4(const std::string& prefix) {
    // The key is that of the position with Black to move. The list is empty if the book has no
    // reply, which the caller checks.
    return zz_test::book_moves(
        zz_test::read_book(prefix + "/share/zeruzariz/book.bin"),
        zz_test::book_key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
}

TEST_F(Installed, BookOnPlaysFromTheShippedBookAtTheConsoleAndInXboardMode) {
    if (!HaveBooks) GTEST_SKIP() << NoBooks;
    const std::vector<std::string> replies = book_replies_to_e4(prefix_);
    ASSERT_FALSE(replies.empty());
    const struct {
        const char* mode;
        std::vector<std::string> args;
        std::vector<std::string> opening; // the lines before the move
        const char* opened;               // a line that shows the handshake or the book
        const char* move;
        const char* reply; // the start of the line with the answer
    } cases[] = {
        {"console", {}, {"book on"}, "book now on.", "e4", "My move is : "},
        {"xboard",
         {"--xboard"},
         {"xboard", "protover 2", "new", "book on"},
         "feature done=1",
         "usermove e2e4",
         "move "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The adapter's log tells a move of its book from one the engine found; the engine's
        // own book is off, so only book.bin can answer at once.
        const std::string dir = root_ + "/" + c.mode;
        // A folder for each mode keeps the two configurations and logs apart. It lies under root_,
        // so it is removed with the rest.
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        // The unnamed stream is closed at the end of this statement, so the configuration is fully
        // written before the program starts and reads it.
        std::ofstream(dir + "/zeruzariz.ini")
            << "Log = true\nLogFile = adapter.log\n[engine]\nOwnBook = false\n";
        ProcessOptions options = installed_program();
        options.cwd = dir;
        Process program(c.args, options);
        for (const std::string& line : c.opening) ASSERT_TRUE(program.write_line(line));
        // The move is sent only after this line has been seen, so the program has by then dealt
        // with the opening lines up to it.
        ASSERT_TRUE(program.read_until(c.opened, Answer));
        ASSERT_TRUE(program.write_line(c.move));
        auto lines = program.read_until(c.reply, Answer);
        ASSERT_TRUE(lines) << "no answer";
        // The end of input makes the program leave. Its exit is awaited before the log is read, so
        // that the log is complete.
        program.close_input();
        EXPECT_EQ(program.wait(Answer), 0);
        EXPECT_EQ(program.error_output(), "");

        std::string played;
        bool from_book = false, engine_asked = false;
        std::ifstream log(dir + "/adapter.log");
        for (std::string line; std::getline(log, line);) {
            // "> XBOARD move " has 14 characters: "> XBOARD move e7e5" gives "e7e5". The log has
            // the move in coordinates in both modes, as the book list does.
            if (line.rfind("> XBOARD move ", 0) == 0) played = line.substr(14);
            from_book = from_book || line == "KORBIDEX *BOOK MOVE*";
            engine_asked = engine_asked || line.rfind("> ENGINE go ", 0) == 0;
        }
        EXPECT_TRUE(from_book);
        EXPECT_FALSE(engine_asked);
        // If the log has no move line, played stays empty and is not found among the replies, so
        // this fails too.
        EXPECT_NE(std::find(replies.begin(), replies.end(), played), replies.end()) << played;
    }
}

TEST_F(Installed, ConsoleStartsWithTheInstalledSampleConfiguration) {
    // No configuration in the folder: the installed sample is read, and sets nothing.
    Process program({}, installed_program());
    ASSERT_TRUE(program.write_line("version"));
    auto lines = program.read_until("VESK Chess 6.0.1", Answer);
    ASSERT_TRUE(lines) << "no version line";
    // The lines returned end with the awaited one, so a size of 1 means that nothing, such as a
    // warning, was printed before it.
    EXPECT_EQ(lines->size(), 1u) << "the version line comes first";
    if (HaveBooks) {
        // Both books are found: "book on" opens book.bin, and the engine's book answers.
        for (const char* line : {"book on", "e4"}) ASSERT_TRUE(program.write_line(line));
        lines = program.read_until("My move is : ", Answer);
        ASSERT_TRUE(lines) << "no answer";
        // A book that cannot be opened might go unnoticed, since the engine could still find a
        // move by searching; so the output is searched for the message.
        for (const std::string& line : *lines)
            EXPECT_EQ(line.find("can't open"), std::string::npos) << line;
    }
    program.close_input();
    EXPECT_EQ(program.wait(Answer), 0);
    EXPECT_EQ(program.error_output(), "") << "the configuration file was not found";
}

} // namespace
