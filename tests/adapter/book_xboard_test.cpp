// SPDX-License-Identifier: GPL-3.0-or-later
// The book through the xboard commands: "book add" builds it, "book on" opens it, the adapter
// then plays book moves without asking the engine, "bk" and "hint" show them, and a result
// is learnt into the file. Mistakes in these commands never stop the adapter.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "protocol_fixture.h"

namespace {

using adapter::State;
using book_test::Entry;
using book_test::key_after;
using protocol_test::contains;
using protocol_test::ProtocolTest;
using Lines = std::vector<std::string>;

int code(const char* move) {
    return book_test::book_move_code(move);
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

bool has_go(const Lines& lines) {
    for (const std::string& line : lines)
        if (line.rfind("go", 0) == 0) return true;
    return false;
}

// The adapter works in a scratch folder, where "book add" writes "book.bin".
class AdapterBookXboard : public ProtocolTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.file("").c_str()), 0);
        setenv("ZERUZARIZ_PKGDATADIR", dir.file("pkg").c_str(), 1);
        adapter::book_clear();
        open(protocol_test::PonderEngine);
    }
    void TearDown() override {
        adapter::book_close();
        ProtocolTest::TearDown();
        EXPECT_EQ(chdir(cwd), 0);
    }

    // The xboard command's output on standard output (books print there).
    static std::string printed(const std::string& command) {
        testing::internal::CaptureStdout();
        xb(command);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // The adapter is still there and answers.
    void expect_alive(int n) {
        xb("ping " + std::to_string(n));
        EXPECT_EQ(xboard_lines(), Lines{"pong " + std::to_string(n)});
    }

    book_test::ScratchDir dir;
    char cwd[4096];
};

TEST_F(AdapterBookXboard, BuiltBookIsPlayedShownAndLearnt) {
    dir.write("games.pgn",
              repeat("[Result \"1/2-1/2\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1/2-1/2\n\n", 4) +
                  repeat("[Result \"1/2-1/2\"]\n1. d4 Nf6 1/2-1/2\n\n", 3));
    const std::string out = printed("book add games.pgn");
    EXPECT_NE(out.find("7 games.\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 10), "all done!\n") << out;
    const std::string built = book_test::read_file(dir.file("book.bin"));
    ASSERT_EQ(built.size(), 7u * 16);

    xb("book on");
    EXPECT_TRUE(adapter::option_get_bool("Book"));
    xb("new");
    engine_lines();
    EXPECT_EQ(printed("bk"), " e4 (57%)\n d4 (43%)\n\n");
    xb("hint");
    EXPECT_EQ(xboard_lines(), Lines{"Hint: e4"});

    // The reply comes from the book; the engine does not ponder on the book's best answer
    // (Nf3), whose position is in the book too.
    xb("e2e4");
    EXPECT_EQ(xboard_lines(), Lines{"move e7e5"});
    EXPECT_FALSE(has_go(engine_lines()));
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *BOOK MOVE*"));
    EXPECT_EQ(printed("bk"), " Nf3 (100%)\n\n");

    // After Nc6 the book's answer Bb5 leads out of the book: the engine ponders on it.
    xb("g1f3");
    EXPECT_EQ(xboard_lines(), Lines{"move b8c6"});
    const Lines lines = engine_lines();
    EXPECT_TRUE(contains(lines, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"))
        << protocol_test::ProtocolTest::joined(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - 7), " ponder") << lines.back();

    // The engine played Black and lost: its two book moves learn a game without points.
    adapter::option_set("BookLearn", "true");
    xb("result 1-0 {White wins}");
    std::vector<Entry> expected = book_test::book_entries(built);
    for (Entry& e : expected) {
        if ((e.key == key_after("e2e4") && e.move == code("e7e5")) ||
            (e.key == key_after("e2e4 e7e5 g1f3") && e.move == code("b8c6")))
            e.learn_games = 1;
    }
    EXPECT_NE(expected, book_test::book_entries(built));
    EXPECT_EQ(book_test::book_entries(book_test::read_file(dir.file("book.bin"))), expected);
    expect_alive(1);
}

TEST_F(AdapterBookXboard, FailedBookAddLeavesTheBookAndGoesOn) {
    const std::string old_book = book_test::book_bytes({{key_after(""), code("d2d4"), 1}});
    dir.write("book.bin", old_book);
    dir.write("bad.pgn", "1. e4 e5 2. Ke3 *\n");
    dir.write("broken.pgn", "1. e4 {no end\n");
    const struct {
        const char* command;
        const char* output;
    } cases[] = {
        {"book add", "book_make(): missing file name after -pgn\n"},
        {"book add bad.pgn", "inserting games ...\nbook_insert(): illegal move \"Ke3\" at line 1, "
                             "column 12\nbook not changed.\n"},
        {"book add broken.pgn", "inserting games ...\npgn_skip_blanks(): EOF in comment at line "
                                "2, column 0\nbook not changed.\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(printed(c.command), c.output) << c.command;
        EXPECT_EQ(book_test::read_file(dir.file("book.bin")), old_book) << c.command;
        expect_alive(++n);
    }
    // The old book is still good to open and play.
    xb("book on");
    EXPECT_TRUE(adapter::option_get_bool("Book"));
    xb("hint");
    EXPECT_EQ(xboard_lines(), Lines{"Hint: d4"});
}

TEST_F(AdapterBookXboard, UnusableBookOnKeepsTheBookOff) {
    dir.write("empty.bin", "");
    const std::string pkg = dir.file("pkg");
    const struct {
        const char* file;
        std::string output;
    } cases[] = {
        {"missing.bin",
         "book_open(): can't open file \"" + pkg + "/missing.bin\": No such file or directory\n"},
        {"empty.bin", "book_open(): empty file\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        adapter::option_set("BookFile", c.file);
        EXPECT_EQ(printed("book on"), c.output) << c.file;
        EXPECT_FALSE(adapter::option_get_bool("Book")) << c.file;
        expect_alive(++n);
    }
}

} // namespace
