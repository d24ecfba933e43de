// SPDX-License-Identifier: GPL-3.0-or-later
// Book building: the file it writes (checked against known position keys), filtering,
// ordering, halving, the progress lines, and failures that leave the old book alone.
#include "adapter/book_make.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "adapter/list.h"
#include "adapter/move_gen.h"
#include "adapter/san.h"
#include "book_fixture.h"

using namespace adapter;
using book_test::Entry;
using book_test::key_after;

namespace {

int code(const char* move) {
    return book_test::book_move_code(move);
}

// The text is joined with nothing in between, so each caller puts the line breaks or spaces a PGN
// text needs at the end of the piece. Zero times gives an empty string.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

// One move of a random game: the key of the position before it, the move, its SAN.
struct RandomPly {
    // A book entry is stored under the position in which the move is played, so this key and the
    // move can be compared with an Entry directly.
    uint64_t key;
    int move;
    std::string san;
};

// Up to `plies` moves of pseudo-random play from the initial position; `*seed` advances.
std::vector<RandomPly> random_game(uint64_t* seed, int plies) {
    // The game depends on the seed alone: the same starting seed always yields the same moves. The
    // seed is advanced through the pointer, so consecutive calls with one variable continue the
    // sequence instead of repeating the first game.
    std::vector<RandomPly> game;
    board_t board;
    board_start(&board);
    for (int ply = 0; ply < plies; ply++) {
        list_t list;
        gen_legal_moves(&list, &board);
        // Mate or stalemate ends the game early, so the result may be shorter than asked for. The
        // test also keeps the modulo below from dividing by zero.
        if (list.size == 0) break;
        *seed = *seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after very few steps, the lowest one merely
        // alternating. Shifting by 33 keeps the upper 31 bits, which make a better choice after
        // the modulo.
        const int move = list.move[(*seed >> 33) % list.size];
        char san[SanSize];
        if (!move_to_san(move, &board, san, sizeof(san))) {
            ADD_FAILURE() << "no SAN for a legal move";
            break;
        }
        // Recorded before the move is played: both the key and the SAN belong to the position the
        // move starts from. After move_do() the key would be that of the next position.
        game.push_back({board.key, move, san});
        move_do(&board, move);
    }
    return game;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// directory and zeroed statistics. The book module's state is not part of the object and is
// therefore reset in SetUp() and TearDown().
class AdapterBookMake : public testing::Test {
  protected:
    void SetUp() override {
        book_test::init_model();
        book_clear();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on with an
        // empty directory path, which would turn "book.bin" into "/book.bin".
        ASSERT_TRUE(dir.ok());
        book = dir.file("book.bin");
    }
    // TearDown() runs before the members are destroyed, so the book is closed while its directory
    // still exists.
    void TearDown() override { book_close(); }

    // Builds from the PGN text into the scratch book; returns what it printed.
    std::string make(const std::string& pgn_text, bool expect_ok = true) {
        // Each call overwrites games.pgn and builds to the same book path, so a test can loop over
        // many inputs without leaving extra files for files() to find.
        const std::string pgn = dir.write("games.pgn", pgn_text);
        const char* argv[] = {"make-book", "-pgn", pgn.c_str(), "-bin", book.c_str()};
        testing::internal::CaptureStdout();
        const bool ok = book_make(5, argv, &stats);
        // Capturing ends here, before the expectation below, so that a failure message reaches the
        // real output and not the captured text.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, expect_ok) << out;
        return out;
    }

    // The names that do not start with a dot, which drops "." and "..". Being a set, the result
    // does not depend on the order readdir() gives. If the directory cannot be opened the set is
    // empty and differs from the lists the tests expect, as they all contain games.pgn.
    std::set<std::string> files() const {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.file("").c_str())) {
            while (const dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }

    book_test::ScratchDir dir;
    std::string book;
    book_make_stats_t stats{};
};

// A win gives the moves of the winning side 2 points, a draw or an unfinished game gives both
// sides 1, a loss gives 0. An entry survives the filter with at least three games and at least one
// point.
TEST_F(AdapterBookMake, WritesTheCommonBookFormat) {
    const std::string pgn =
        repeat("[Result \"1-0\"]\n1. e4 e5 2. Nf3 1-0\n\n", 3) +
        repeat("[Result \"1/2-1/2\"]\n1. e4 d5 2. e5 f5 3. Ke2 Kf7 1/2-1/2\n\n", 3) +
        repeat("[Result \"0-1\"]\n1. d4 d5 0-1\n\n", 3) +
        repeat("[Result \"1-0\"]\n1. c4 1-0\n\n", 2) + // two games only
        repeat("[Event \"no result\"]\n1. e4 c5 2. c3 *\n\n", 4);
    // 3 + 3 + 3 + 2 + 4 makes 15 games. The distinct position and move pairs are 3 from the first
    // group, 5 new ones from the second (e4 is shared), 2, 1 and 2 from the others: 13. The filter
    // drops c4 with two games, and d4 and Black's e5 with no points, leaving 10.
    EXPECT_EQ(make(pgn), "inserting games ...\n15 games.\n13 entries.\nfiltering entries ...\n"
                         "10 entries.\nsorting entries ...\nsaving entries ...\nall done!\n");
    EXPECT_EQ(stats.games, 15);
    EXPECT_EQ(stats.entries, 13);
    EXPECT_EQ(stats.saved, 10);

    // Keys of the published test positions, written literally: a book made here is read by
    // other programs only if these agree.
    const uint64_t start = 0x463B96181691FC9CULL;
    const uint64_t e4 = 0x823C9B50FD114196ULL;
    const uint64_t e4d5 = 0x0756B94461C50FB0ULL;
    const uint64_t e5f5 = 0x22A48B5A8E47FF78ULL; // with the en-passant file
    const uint64_t ke2 = 0x652A607CA3F242C1ULL;
    // Lost moves (d4 for White, e5 for Black) score 0 and go; so do moves of two games.
    std::vector<Entry> expected = {
        {start, code("e2e4"), 3 * 2 + 3 * 1 + 4 * 1},
        {e4, code("c7c5"), 4}, // equal keys: more points first
        {e4, code("d7d5"), 3},
        {key_after("e2e4 e7e5"), code("g1f3"), 6},
        {e4d5, code("e4e5"), 3},
        {key_after("e2e4 d7d5 e4e5"), code("f7f5"), 3},
        {e5f5, code("e1e2"), 3},
        {ke2, code("e8f7"), 3},
        {key_after("e2e4 c7c5"), code("c2c3"), 4},
        {key_after("d2d4"), code("d7d5"), 6},
    };
    // The comparison looks at the key alone, and the sort must be stable: it keeps the listed
    // order of equal keys, so c7c5 with 4 points stays ahead of d7d5 with 3.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    EXPECT_EQ(book_test::book_entries(book_test::read_file(book)), expected);
    // book_entries() ignores a tail shorter than 16 bytes, so the exact size is checked as well:
    // ten entries make 160 bytes.
    EXPECT_EQ(book_test::read_file(book).size(), 16 * expected.size());
    // The temporary file is gone.
    EXPECT_EQ(files(), (std::set<std::string>{"book.bin", "games.pgn"}));
}

// An input that leaves no entries is still a success and still produces a book file, of zero
// bytes. The single game has one entry, but one game is below the default minimum of three.
TEST_F(AdapterBookMake, EmptyAndSingleGameFiles) {
    const struct {
        const char* pgn;
        const char* output;
        size_t bytes;
    } cases[] = {
        {"",
         "inserting games ...\n0 game.\n0 entries.\nfiltering entries ...\n0 entries.\n"
         "sorting entries ...\nsaving entries ...\nall done!\n",
         0},
        {"{nothing but a comment}\n",
         "inserting games ...\n0 game.\n0 entries.\n"
         "filtering entries ...\n0 entries.\nsorting entries ...\n"
         "saving entries ...\nall done!\n",
         0},
        {"1. e4 *",
         "inserting games ...\n1 game.\n1 entries.\nfiltering entries ...\n"
         "0 entries.\nsorting entries ...\nsaving entries ...\nall done!\n",
         0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make(c.pgn), c.output) << c.pgn;
        // read_file() returns an empty string for a missing file too, so a size of zero does not
        // prove by itself that a book was written.
        EXPECT_TRUE(book_test::file_exists(book)) << c.pgn;
        EXPECT_EQ(book_test::read_file(book).size(), c.bytes) << c.pgn;
    }
}

// All four games are unfinished, so each passing line adds one point and weight equals games. 1.
// e4 is in three lines, 1... e5 in two and the rest in one; a minimum of 2 therefore keeps two
// entries and a minimum of 4 none.
TEST_F(AdapterBookMake, MinimumOfGamesPerEntryCanBeChosen) {
    // Lines that share their first moves: each move weighs as many lines as pass through it.
    const std::string pgn = dir.write("lines.pgn", "1. e4 e5 2. Nf3 *\n\n1. e4 e5 2. Bc4 *\n\n"
                                                   "1. e4 c5 *\n\n1. d4 *\n\n");
    const struct {
        const char* min_game;
        std::vector<Entry> expected;
    } cases[] = {
        {"1",
         {{0x463B96181691FC9CULL, code("e2e4"), 3},
          {0x463B96181691FC9CULL, code("d2d4"), 1},
          {0x823C9B50FD114196ULL, code("e7e5"), 2},
          {0x823C9B50FD114196ULL, code("c7c5"), 1},
          {key_after("e2e4 e7e5"), code("g1f3"), 1},
          {key_after("e2e4 e7e5"), code("f1c4"), 1}}},
        {"2", {{0x463B96181691FC9CULL, code("e2e4"), 3}, {0x823C9B50FD114196ULL, code("e7e5"), 2}}},
        {"4", {}},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"make-book",  "-pgn",      pgn.c_str(), "-bin",
                              book.c_str(), "-min-game", c.min_game};
        testing::internal::CaptureStdout();
        EXPECT_TRUE(book_make(7, argv, &stats));
        const std::string out = testing::internal::GetCapturedStdout();
        std::vector<Entry> expected = c.expected;
        // Nf3 and Bc4 have the same key and one point each. The stable sort leaves them in the
        // listed order, and the comparison below expects the file to hold them in that order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        EXPECT_EQ(book_test::book_entries(book_test::read_file(book)), expected) << c.min_game;
        EXPECT_EQ(stats.saved, static_cast<int>(expected.size())) << out;
    }
}

TEST_F(AdapterBookMake, PositionIsHalvedWhenOneMoveReaches16384Games) {
    const uint64_t start = key_after("");
    // The five drawn d4 games come first in the input, so d4 already has its 5 points when e4
    // reaches the limit. With 16383 games e4 keeps 32766 points and d4 keeps 5; one game more
    // gives (32768 + 1) / 2 = 16384 and (5 + 1) / 2 = 3.
    const struct {
        int e4_games;
        int e4_weight, d4_weight;
    } cases[] = {
        {16383, 2 * 16383, 5},
        // The 16384th game halves every move of the position, rounding up.
        {16384, (2 * 16384 + 1) / 2, (5 + 1) / 2},
    };
    for (const auto& c : cases) {
        const std::string out =
            make(repeat("1. d4 1/2-1/2\n", 5) + repeat("[Result \"1-0\"] 1. e4 1-0\n", c.e4_games));
        // The inputs hold 16388 and 16389 games, so the progress line for 10000 must appear and
        // the one for 20000 must not. The line breaks in the pattern make it match a whole line.
        EXPECT_NE(out.find("\n10000 games ...\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("20000 games"), std::string::npos) << out;
        std::vector<Entry> expected = {{start, code("e2e4"), c.e4_weight},
                                       {start, code("d2d4"), c.d4_weight}};
        EXPECT_EQ(book_test::book_entries(book_test::read_file(book)), expected) << c.e4_games;
    }
}

TEST_F(AdapterBookMake, OnlyTheFirst1024PliesCount) {
    // Knights out and back: each round of four plies passes the same four positions.
    std::string game = "[Result \"1/2-1/2\"]\n";
    // 258 rounds of four plies are 1032, eight more than the limit. The first 1024 plies are 256
    // full rounds, so each of the four moves counts 256 times, and a draw makes that 256 points.
    // Ng1 Ng8 restores the initial placement with the same side to move and castling rights, hence
    // the same key.
    for (int round = 0; round < 258; round++)
        game += std::to_string(2 * round + 1) + ". Nf3 Nf6 " + std::to_string(2 * round + 2) +
                ". Ng1 Ng8\n";
    // Plies past the limit are not even read as moves.
    game += "517. Ke5 1/2-1/2\n";
    // The closing Ke5 is illegal, and an illegal move fails a build when it is read. The success
    // expected here shows that the limit was applied first.
    make(game);
    std::vector<Entry> expected = {
        {key_after(""), code("g1f3"), 256},
        {key_after("g1f3"), code("g8f6"), 256},
        {key_after("g1f3 g8f6"), code("f3g1"), 256},
        {key_after("g1f3 g8f6 f3g1"), code("f6g8"), 256},
    };
    // The four keys differ, so there are no ties to preserve and a plain sort is enough.
    std::sort(expected.begin(), expected.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    EXPECT_EQ(book_test::book_entries(book_test::read_file(book)), expected);
}

TEST_F(AdapterBookMake, GamesFromSetUpPositionsAreSkippedAndCounted) {
    // Kb1 would put the kings on b1 and c1 side by side, and it is no legal move from the initial
    // position either. The build must still succeed, so the moves of a skipped game are not
    // judged.
    const std::string pgn = repeat("[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"]\n1. Kb1 Kd2 *\n", 2) +
                            repeat("[Result \"1-0\"]\n1. e4 1-0\n", 3);
    // Skipped games are included in the total: 2 + 3 gives 5. Only the three won games add to the
    // book, as one entry of 3 * 2 = 6 points.
    EXPECT_EQ(make(pgn), "inserting games ...\n5 games.\n2 games with a set-up position skipped.\n"
                         "1 entries.\nfiltering entries ...\n1 entries.\nsorting entries ...\n"
                         "saving entries ...\nall done!\n");
    EXPECT_EQ(stats.skipped, 2);
    EXPECT_EQ(book_test::book_entries(book_test::read_file(book)),
              (std::vector<Entry>{{key_after(""), code("e2e4"), 6}}));
}

TEST_F(AdapterBookMake, FenTagOfTheInitialPositionIsReplayed) {
    // Some programs write the initial position as a FEN tag in every game; the move counters
    // and the spacing do not change the position.
    const struct {
        const char* fen;
        // True when the game must be skipped. Placement, side to move, castling rights and
        // en-passant field must all be present and match; the two counters may differ or be
        // absent. A missing en-passant field, a castling field with an extra letter or a rank one
        // square short is enough to count as set up.
        bool set_up;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3 17", false},
        {" rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w\tKQkq -", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqx - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", true},
    };
    for (const auto& c : cases) {
        // Three won games reach the default minimum, so a replayed case gives one entry of 6
        // points and a skipped case an empty book.
        make(repeat(std::string("[FEN \"") + c.fen + "\"]\n[Result \"1-0\"]\n1. e4 1-0\n", 3));
        EXPECT_EQ(stats.games, 3) << c.fen;
        // All cases share one statistics object, so the figures must be those of the last build:
        // sums over several builds would give 6 at the second skipped case.
        EXPECT_EQ(stats.skipped, c.set_up ? 3 : 0) << c.fen;
        const std::vector<Entry> replayed = {{key_after(""), code("e2e4"), 6}};
        EXPECT_EQ(book_test::book_entries(book_test::read_file(book)),
                  c.set_up ? std::vector<Entry>{} : replayed)
            << c.fen;
    }
}

TEST_F(AdapterBookMake, FailuresLeaveTheOldBookAlone) {
    const std::string old_book = book_test::book_bytes({{key_after(""), code("d2d4"), 1}});
    // Lines in the messages count from 1 and columns from 0: in "1. e4 & *" the "&" is the seventh
    // character and is reported as column 6. The last case ends without a result, and its column 8
    // is the end of the eight-character text.
    const struct {
        const char* pgn;
        const char* message;
    } cases[] = {
        {"1. e4 & *", "pgn_token_read(): lexical error at line 1, column 6\n"},
        {"[Event \"x\"]\n1. e4 e5 2. Ke3 *",
         "book_insert(): illegal move \"Ke3\" at line 2, column 12\n"},
        {"1. e4 e5 *\n1. e4 xyz *", "book_insert(): illegal move \"xyz\" at line 2, column 6\n"},
        {"1. e4 e5", "pgn_next_move(): malformed move at line 1, column 8\n"},
    };
    for (const auto& c : cases) {
        // Written again for each case, so that no case depends on what the one before it left
        // behind.
        dir.write("book.bin", old_book);
        const std::string out = make(c.pgn, false);
        // The whole output is compared: a reading error must stop the build before the line with
        // the number of games, and before any filtering or saving.
        EXPECT_EQ(out, std::string("inserting games ...\n") + c.message + "book not changed.\n");
        EXPECT_EQ(book_test::read_file(book), old_book) << c.pgn;
        EXPECT_EQ(files(), (std::set<std::string>{"book.bin", "games.pgn"})) << c.pgn;
    }
}

TEST_F(AdapterBookMake, BadArgumentsAndUnwritableBooksAreReported) {
    const std::string pgn = dir.write("games.pgn", repeat("1. e4 *\n", 3));
    const std::string missing = dir.file("missing.pgn");
    const std::string no_folder = dir.file("no/book.bin");
    // An empty name gives the path of the directory itself, with a slash at its end.
    const std::string folder = dir.file("");
    const struct {
        // The pointers refer to the strings above, which must stay alive and unchanged while the
        // cases are run.
        std::vector<const char*> argv;
        std::string output;
    } cases[] = {
        // Without its file the command answers with one error line and does nothing else.
        {{"make-book", "-pgn"}, "book_make(): missing file name after -pgn\n"},
        {{"make-book", "-pgn", ""}, "book_make(): missing file name after -pgn\n"},
        {{"make-book"}, "book_make(): no PGN file given\n"},
        {{"make-book", "-pgn", pgn.c_str(), "-min-game"},
         "book_make(): missing or bad number after -min-game\n"},
        {{"make-book", "-pgn", pgn.c_str(), "-min-game", "0"},
         "book_make(): missing or bad number after -min-game\n"},
        {{"make-book", "-pgn", pgn.c_str(), "-min-game", "2x"},
         "book_make(): missing or bad number after -min-game\n"},
        {{"make-book", "-pgn", pgn.c_str(), "-min-game", "99999999999"},
         "book_make(): missing or bad number after -min-game\n"},
        {{"make-book", "-pgn", missing.c_str()},
         "inserting games ...\npgn_open(): can't open file \"" + missing +
             "\": No such file or directory\nbook not changed.\n"},
        // A folder opens, but reading it fails.
        {{"make-book", "-pgn", folder.c_str()},
         "inserting games ...\npgn_char_read(): fgetc(): Is a directory\nbook not changed.\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // The size of the list is the argument count, so an option that comes last really has
        // nothing after it. The statistics argument is left out here.
        EXPECT_FALSE(book_make(static_cast<int>(c.argv.size()), c.argv.data()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(files(), (std::set<std::string>{"games.pgn"})) << c.output;
    }

    // Failing while saving gives the reason.
    testing::internal::CaptureStdout();
    // There is no command name in front this time: an option in the very first element must be
    // recognised too.
    const char* argv[] = {"-pgn", pgn.c_str(), "-bin", no_folder.c_str()};
    EXPECT_FALSE(book_make(4, argv));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string read = "inserting games ...\n3 games.\n";
    EXPECT_EQ(out.substr(0, read.size()), read);
    // The pattern stops before the closing quote, so the name in the message may continue after
    // the book's name, as that of a temporary file can.
    EXPECT_NE(out.find("saving entries ...\nbook_save(): can't open file \"" + no_folder),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("No such file or directory\nbook not changed.\n"), std::string::npos) << out;
    EXPECT_EQ(files(), (std::set<std::string>{"games.pgn"})) << out;

    // The book's name is taken by a folder: the written file cannot replace it and is removed.
    const std::string taken = dir.file("taken.bin");
    // rename() cannot put a regular file in the place of a directory. This reaches a failure at
    // the last step, after the entries have been written in full.
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    const char* over_folder[] = {"-pgn", pgn.c_str(), "-bin", taken.c_str()};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(book_make(4, over_folder));
    const std::string rename_out = testing::internal::GetCapturedStdout();
    EXPECT_NE(rename_out.find("saving entries ...\nbook_save(): rename(): Is a directory\n"
                              "book not changed.\n"),
              std::string::npos)
        << rename_out;
    EXPECT_EQ(files(), (std::set<std::string>{"games.pgn", "taken.bin"})) << rename_out;
}

TEST_F(AdapterBookMake, FailedWriteLeavesTheOldBookAlone) {
    // Three copies of a long game of random moves: far more entries than the file may take.
    std::string game = "[Result \"1/2-1/2\"]\n";
    uint64_t seed = 99;
    // The moves are written without numbers. A draw gives each move points and the three copies
    // give it three games, so the filter does not shrink the book below the size limit.
    for (const RandomPly& ply : random_game(&seed, 120)) game += ply.san + " ";
    game += "1/2-1/2\n";
    const std::string old_book = book_test::book_bytes({{key_after(""), code("d2d4"), 1}});
    dir.write("book.bin", old_book);
    const std::string pgn = dir.write("games.pgn", repeat(game, 3));
    const char* argv[] = {"make-book", "-pgn", pgn.c_str(), "-bin", book.c_str()};

    // Files may not grow past 1024 bytes (64 entries); the write fails instead of raising a
    // signal. The captured output is a file too, and stays well below that.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit keeps its value, so the old soft limit can be
    // restored afterwards without special rights.
    rlimit small = saved;
    small.rlim_cur = 1024;
    // The default action of SIGXFSZ ends the process. It must be ignored before the limit is set,
    // so that the write returns an error that book_make() can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    const bool ok = book_make(5, argv, &stats);
    const std::string out = testing::internal::GetCapturedStdout();
    // The limit is lifted before the signal handler is put back, so the default action is never
    // active under the small limit. Both are restored ahead of the expectations, whose messages
    // could otherwise hit the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok) << out;
    // More than 64 entries were counted, so the failure comes from a book too large for the limit.
    // The statistics are filled in although the build failed.
    EXPECT_GT(stats.entries, 64) << out;
    // Output through stdio is buffered, so the error can show up in different calls. The pattern
    // fixes only the first letter of the failing function, and the tail goes on from its
    // parentheses.
    const std::string head = "saving entries ...\nbook_save(): f";
    const std::string tail = "(): File too large\nbook not changed.\n";
    ASSERT_NE(out.find(head), std::string::npos) << out;
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(out.find("all done!"), std::string::npos) << out;
    EXPECT_EQ(book_test::read_file(book), old_book);
    // The half-written file is removed.
    EXPECT_EQ(files(), (std::set<std::string>{"book.bin", "games.pgn"}));
}

TEST_F(AdapterBookMake, MessageWithAVeryLongNameStillEndsItsLine) {
    // Longer than the reader keeps for a message: cut, but the next line starts on its own.
    const std::string name = dir.file(std::string(3000, 'n'));
    const char* argv[] = {"make-book", "-pgn", name.c_str()};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(book_make(3, argv));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "inserting games ...\npgn_open(): can't open file \"" + dir.file("");
    EXPECT_EQ(out.substr(0, head.size()), head);
    // The text is cut inside the long name, so the closing quote and the system's reason do not
    // appear. The line break must still be there, which gives exactly three lines in total.
    const std::string tail = "nnnn\nbook not changed.\n";
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
}

TEST_F(AdapterBookMake, ReplacingTheOpenBookReopensIt) {
    // The working directory belongs to the whole process, so it is remembered here and restored at
    // the end, before the scratch directory is removed.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.file("").c_str()), 0);
    const board_t start = book_test::board_after("");
    dir.write("book.bin", book_test::book_bytes({{start.key, code("d2d4"), 1}}));
    ASSERT_TRUE(book_open_checked("book.bin"));
    // The old book has a single entry for this position, so the chosen move is certain. The same
    // question after the build shows whether the new file is in use.
    ASSERT_EQ(book_move(&start, false), code("d2d4"));

    // Without "-bin" the book is "book.bin" in the current folder.
    dir.write("games.pgn", repeat("1. e4 e5 *\n", 3));
    const char* argv[] = {"make-book", "-pgn", "games.pgn"};
    testing::internal::CaptureStdout();
    const bool ok = book_make(3, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << out;
    // Three games of e4 e5 give two entries. The answer e2e4 instead of d2d4 shows that the new
    // contents are read, not those of the replaced file.
    EXPECT_EQ(book_size(), 2);
    EXPECT_EQ(book_move(&start, false), code("e2e4"));
    const board_t e4 = book_test::board_after("e2e4");
    EXPECT_EQ(book_move(&e4, false), code("e7e5"));
    EXPECT_TRUE(book_is_open_file("book.bin"));

    // Rebuilt empty, the book cannot be reopened: there is no book, and using it is harmless.
    dir.write("games.pgn", "");
    testing::internal::CaptureStdout();
    // The build itself succeeds: the message about the empty file comes from reopening the book
    // and does not turn the result into a failure.
    EXPECT_TRUE(book_make(3, argv));
    const std::string empty_out = testing::internal::GetCapturedStdout();
    EXPECT_NE(empty_out.find("saving entries ...\nbook_open(): empty file\nall done!\n"),
              std::string::npos)
        << empty_out;
    EXPECT_EQ(book_size(), 0);
    EXPECT_FALSE(is_in_book(&start));
    EXPECT_EQ(book_move(&start, true), 0);
    book_learn_move(&start, code("e2e4"), 1);
    book_flush();
    // Learning and flushing without a book must not write anything, so the file is still empty.
    EXPECT_EQ(book_test::read_file("book.bin"), "");
    EXPECT_EQ(chdir(cwd), 0);
}

TEST_F(AdapterBookMake, LargeTablesGrowAndCountEveryPair) {
    // Games of pseudo-random play: tens of thousands of different positions and moves, counted
    // here on the side as games and points per position and move.
    std::map<std::pair<uint64_t, int>, std::pair<int, int>> count;
    std::string pgn;
    uint64_t seed = 12345;
    const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    for (int game = 0; game < 500; game++) {
        const char* result = results[game % 4];
        // Points for White: 2 for a win, 0 for a loss, 1 for a draw or no result. Black gets 2
        // minus this value, so the two sides always share 2 points.
        int white_score = game % 4 == 0 ? 2 : game % 4 == 1 ? 0 : 1;
        pgn += std::string("[Result \"") + result + "\"]\n";
        int ply = 0;
        for (const RandomPly& p : random_game(&seed, 80)) {
            // A new pair starts at zero games and zero points. The key is taken before the move,
            // so the same position reached in different games adds to one count.
            auto& [games, points] = count[{p.key, p.move}];
            games++;
            points += ply % 2 == 0 ? white_score : 2 - white_score;
            pgn += p.san + " ";
            ply++;
        }
        pgn += std::string(result) + "\n";
    }
    // The table must grow beyond 32768 records for the announcement below. 500 games of at most 80
    // plies give up to 40000 pairs, enough if few repeat. With 500 games no move comes near 16384,
    // so halving does not disturb the counts.
    ASSERT_GT(count.size(), 32768u);
    const std::string out = make(pgn);
    // Growth past a megabyte is announced: 48 bytes a record when 32768 grow to 65536.
    EXPECT_EQ(out.substr(0, out.find("filtering")),
              "inserting games ...\nallocating 1.5MB ...\n500 games.\n" +
                  std::to_string(count.size()) + " entries.\n");

    // The counts survived every growth of the table; the file is in key order, more points
    // first (the order of equal points is free, so both sides are compared sorted).
    std::vector<Entry> expected;
    // The same filter as the builder's default: at least three games and a score other than zero.
    for (const auto& [pair, stat] : count)
        if (stat.first >= 3 && stat.second != 0)
            expected.push_back({pair.first, pair.second, stat.second});
    // Guards the comparison at the end: two empty lists would be equal and prove nothing.
    ASSERT_GT(expected.size(), 20u);
    std::vector<Entry> saved = book_test::book_entries(book_test::read_file(book));
    for (size_t i = 1; i < saved.size(); i++) {
        const Entry &a = saved[i - 1], &b = saved[i];
        EXPECT_TRUE(a.key < b.key || (a.key == b.key && a.weight >= b.weight)) << a << " " << b;
    }
    const auto order = [](const Entry& a, const Entry& b) {
        // The weights are swapped between the two sides to sort them in descending order. The move
        // comes last and settles equal points, so both lists get one definite order.
        return std::tie(a.key, b.weight, a.move) < std::tie(b.key, a.weight, b.move);
    };
    std::sort(expected.begin(), expected.end(), order);
    std::sort(saved.begin(), saved.end(), order);
    EXPECT_EQ(saved, expected);
}

TEST(AdapterBookMakeOrder, KeysCompareAsUnsignedNumbersThenPointsDescending) {
    // Subtracting keys would go wrong here: 1 minus 0xF000000000000000 wraps to
    // 0x1000000000000001, positive as a signed number, although the first key is smaller. Read as
    // signed, 0x8000000000000000 would likewise sort before 0x7FFFFFFFFFFFFFFF.
    const struct {
        uint64_t key_a;
        int points_a;
        uint64_t key_b;
        int points_b;
        int sign;
    } cases[] = {
        {1, 0, 2, 0, -1},
        {0x8000000000000000ULL, 0, 0x7FFFFFFFFFFFFFFFULL, 9, +1},
        {0, 5, 0xFFFFFFFFFFFFFFFFULL, 5, -1},
        // Keys whose difference does not fit a signed number.
        {0x0000000000000001ULL, 0, 0xF000000000000000ULL, 0, -1},
        {7, 5, 7, 3, -1},
        {7, 3, 7, 5, +1},
        {7, 4, 7, 4, 0},
    };
    for (const auto& c : cases) {
        // Only the key and the points differ between the two entries. The cast is required because
        // braces do not allow an int variable to narrow to 16 bits.
        const book_make_entry_t a{c.key_a, 0, 1, static_cast<uint16_t>(c.points_a), 2};
        const book_make_entry_t b{c.key_b, 0, 1, static_cast<uint16_t>(c.points_b), 2};
        const int r = key_compare(&a, &b);
        // Just the sign of the result matters, so it is reduced to -1, 0 or +1 before comparing.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::hex << c.key_a << " " << c.key_b;
        // Swapping the arguments must reverse the sign, and equal entries must give 0 both ways; a
        // sort relies on this to reach a consistent order.
        const int back = key_compare(&b, &a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

} // namespace
