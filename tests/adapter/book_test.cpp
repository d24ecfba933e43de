// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's book: lookup in the file, the choice of a move by weight, the "bk" listing,
// learning written back in place, and the refusal of books that cannot be used.
#include "adapter/book.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "book_fixture.h"

using namespace adapter;
using book_test::Entry;
using book_test::key_after;

namespace {

int code(const char* move) {
    return book_test::book_move_code(move);
}

class AdapterBook : public testing::Test {
  protected:
    void SetUp() override {
        book_test::init_model();
        book_clear();
        ASSERT_TRUE(dir.ok());
        setenv("ZERUZARIZ_PKGDATADIR", dir.file("pkg").c_str(), 1);
    }
    void TearDown() override { book_close(); }

    // Writes the entries, sorted by key with equal keys in the given order, and opens them.
    std::string open_book(std::vector<Entry> entries, const std::string& name = "book.bin") {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        const std::string path = dir.write(name, book_test::book_bytes(entries));
        EXPECT_TRUE(book_open_checked(path.c_str())) << path;
        return path;
    }

    book_test::ScratchDir dir;
};

TEST_F(AdapterBook, FindsThePositionsOfTheBook) {
    const board_t start = book_test::board_after("");
    const board_t e4 = book_test::board_after("e2e4");
    const board_t e4e5 = book_test::board_after("e2e4 e7e5");
    const board_t d4 = book_test::board_after("d2d4");

    // Keys on both sides of the searched ones, including the extremes and keys whose top bit
    // is set (an ordering by signed numbers would lose them).
    std::vector<Entry> big = {{0, code("a2a3"), 1}, {~0ULL, code("a2a3"), 1}};
    uint64_t filler = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200; i++) {
        filler = filler * 6364136223846793005ULL + 1442695040888963407ULL;
        if (filler != start.key && filler != e4.key && filler != e4e5.key && filler != d4.key)
            big.push_back({filler, code("h2h3"), 1});
    }
    big.push_back({start.key, code("e2e4"), 5});
    big.push_back({start.key, code("c2c4"), 2});
    big.push_back({e4.key, code("c7c5"), 4});
    big.push_back({e4e5.key, code("g1f3"), 7});

    const struct {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::pair<const board_t*, int>> best; // position, expected best move or 0
    } cases[] = {
        {"one entry, found", {{start.key, code("d2d4"), 1}}, {{&start, code("d2d4")}, {&e4, 0}}},
        {"one entry, other key", {{e4.key, code("e7e5"), 1}}, {{&start, 0}, {&e4, code("e7e5")}}},
        {"large book",
         big,
         {{&start, code("e2e4")}, {&e4, code("c7c5")}, {&e4e5, code("g1f3")}, {&d4, 0}}},
    };
    for (const auto& c : cases) {
        open_book(c.entries);
        EXPECT_EQ(book_size(), static_cast<int64_t>(c.entries.size())) << c.name;
        for (const auto& [board, best] : c.best) {
            EXPECT_EQ(is_in_book(board), best != 0) << c.name;
            EXPECT_EQ(book_move(board, false), best) << c.name;
        }
    }
}

TEST_F(AdapterBook, BestAndWorstFollowTheWeights) {
    const board_t start = book_test::board_after("");
    const uint64_t k = start.key;
    const struct {
        const char* name;
        std::vector<Entry> entries;
        const char* best;  // "" for no move
        const char* worst; // "" for no move
    } cases[] = {
        {"3 and 1", {{k, code("e2e4"), 3}, {k, code("d2d4"), 1}}, "e2e4", "d2d4"},
        {"1 and 3", {{k, code("d2d4"), 1}, {k, code("e2e4"), 3}}, "e2e4", "d2d4"},
        {"equal weights: the first", {{k, code("d2d4"), 2}, {k, code("e2e4"), 2}}, "d2d4", "d2d4"},
        {"10000 and more never worst",
         {{k, code("e2e4"), 10000}, {k, code("d2d4"), 65535}},
         "d2d4",
         ""},
        {"9999 is worst", {{k, code("e2e4"), 10000}, {k, code("d2d4"), 9999}}, "e2e4", "d2d4"},
        {"weight 0 only", {{k, code("e2e4"), 0}, {k, code("d2d4"), 0}}, "", "e2e4"},
        // No move, an illegal move and castling through pieces (a key collision) are skipped.
        {"unplayable entries",
         {{k, 0, 90},
          {k, code("e2e5"), 80},
          {k, code("e1h1"), 70},
          {k, code("g1f3"), 5},
          {k, code("b1c3"), 6}},
         "b1c3",
         "g1f3"},
    };
    for (const auto& c : cases) {
        open_book(c.entries);
        const int best = c.best[0] ? code(c.best) : 0;
        const int worst = c.worst[0] ? code(c.worst) : 0;
        EXPECT_EQ(book_move(&start, false), best) << c.name;
        EXPECT_EQ(book_move(&start, false, true), worst) << c.name;
        // Worst wins over random.
        EXPECT_EQ(book_move(&start, true, true), worst) << c.name;
    }
}

TEST_F(AdapterBook, RandomChoiceFollowsTheWeights) {
    const uint64_t k = key_after("");
    const board_t start = book_test::board_after("");
    // e2e5 is illegal and weighs most; c2c4 weighs nothing.
    open_book(
        {{k, code("e2e4"), 3}, {k, code("e2e5"), 50}, {k, code("c2c4"), 0}, {k, code("d2d4"), 1}});
    std::srand(12345);
    const int draws = 8000;
    int e4 = 0, d4 = 0, other = 0;
    for (int i = 0; i < draws; i++) {
        const int move = book_move(&start, true);
        if (move == code("e2e4")) {
            e4++;
        } else if (move == code("d2d4")) {
            d4++;
        } else {
            other++;
        }
    }
    EXPECT_EQ(other, 0);
    // Three in four, with a margin of about six standard deviations.
    EXPECT_NEAR(double(e4) / draws, 0.75, 0.03);
    EXPECT_EQ(e4 + d4, draws);

    // A position whose moves all weigh 0 has no random move.
    open_book({{k, code("e2e4"), 0}});
    for (int i = 0; i < 20; i++) EXPECT_EQ(book_move(&start, true), 0);
}

TEST_F(AdapterBook, ListingShowsSanAndShares) {
    const uint64_t start = key_after("");
    const std::string italian = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5";
    const uint64_t castle = key_after(italian);
    const std::string promotion = "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6";
    const uint64_t promote = key_after(promotion);
    const struct {
        const char* name;
        std::string moves;
        std::vector<Entry> entries;
        const char* text;
    } cases[] = {
        {"two moves",
         "",
         {{start, code("e2e4"), 3}, {start, code("d2d4"), 1}},
         " e4 (75%)\n d4 (25%)\n\n"},
        // Every entry of the position counts in the total, shown or not.
        {"hidden entries count",
         "",
         {{start, code("e2e4"), 2},
          {start, code("e2e5"), 1},
          {start, 0, 1},
          {start, code("d2d4"), 0}},
         " e4 (50%)\n\n"},
        {"weights 0 only", "", {{start, code("e2e4"), 0}}, "\n"},
        {"not in the book", "d2d4", {{start, code("e2e4"), 1}}, "\n"},
        // Castling is stored as the king taking its own rook.
        {"castling",
         italian,
         {{castle, code("e1h1"), 2}, {castle, code("c2c3"), 1}},
         " O-O (67%)\n c3 (33%)\n\n"},
        // The promotion piece in bits 12-14: 1 knight ... 4 queen.
        {"promotions",
         promotion,
         {{promote, code("b7a8q"), 3}, {promote, code("b7b8n"), 1}},
         " bxa8=Q (75%)\n b8=N (25%)\n\n"},
    };
    for (const auto& c : cases) {
        open_book(c.entries);
        const board_t board = book_test::board_after(c.moves);
        testing::internal::CaptureStdout();
        book_disp(&board);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.name;
    }
}

TEST_F(AdapterBook, LearningUpdatesTheFirstEntryOfTheMoveInPlace) {
    const uint64_t start = key_after("");
    const uint64_t e4 = key_after("e2e4");
    const std::vector<Entry> book = {
        {start, code("e2e4"), 3, 4, 5},
        {start, code("d2d4"), 2, 9, 9},
        {start, code("e2e4"), 1, 1, 1}, // a second entry of the move is left alone
        {e4, code("e7e5"), 7, 65535, 65535},
    };
    const struct {
        const char* name;
        std::string position;
        const char* move;
        int result;
        size_t changed; // index of the changed entry, or book.size() for none
        int games, points;
        const char* best; // the position's best move afterwards, "" for none
    } cases[] = {
        {"win", "", "e2e4", +1, 0, 5, 7, "e2e4"},
        {"draw", "", "e2e4", 0, 0, 5, 6, "e2e4"},
        {"loss", "", "e2e4", -1, 0, 5, 5, "e2e4"},
        {"second move", "", "d2d4", +1, 1, 10, 11, "e2e4"},
        {"counters wrap", "e2e4", "e7e5", +1, 3, 0, 1, "e7e5"},
        {"move not in the book", "", "g1f3", +1, book.size(), 0, 0, "e2e4"},
        {"position not in the book", "d2d4", "d7d5", +1, book.size(), 0, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string path = open_book(book);
        const board_t board = book_test::board_after(c.position);
        book_learn_move(&board, code(c.move), c.result);
        book_flush();
        std::vector<Entry> expected = book;
        if (c.changed < book.size()) {
            expected[c.changed].learn_games = c.games;
            expected[c.changed].learn_points = c.points;
        }
        EXPECT_EQ(book_test::book_entries(book_test::read_file(path)), expected) << c.name;
        // Lookups after the write still read whole entries.
        const int best = c.best[0] ? code(c.best) : 0;
        EXPECT_EQ(book_move(&board, false), best) << c.name;
    }
}

TEST_F(AdapterBook, UnusableBooksAreRefusedAndTheOpenOneKept) {
    const uint64_t start = key_after("");
    const board_t board = book_test::board_after("");
    const std::string good = open_book({{start, code("e2e4"), 1}}, "good.bin");

    const std::string empty = dir.write("empty.bin", "");
    const std::string short_file = dir.write("short.bin", std::string(15, 'x'));
    mkdir(dir.file("folder.bin").c_str(), 0755);
    const std::string long_name(300, 'n');
    const std::string pkg = dir.file("pkg");

    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"missing.bin",
         "book_open(): can't open file \"" + pkg + "/missing.bin\": No such file or directory\n"},
        {empty, "book_open(): empty file\n"},
        {short_file, "book_open(): empty file\n"},
        {dir.file("folder.bin"),
         "book_open(): can't open file \"" + dir.file("folder.bin") + "\": Is a directory\n"},
        {long_name, "book_open(): file name too long: \"" + long_name + "\"\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(book_open_checked(c.name.c_str())) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_TRUE(book_is_open_file(good.c_str())) << c.name;
        EXPECT_EQ(book_move(&board, false), code("e2e4")) << c.name;
    }

    // A name too long even for the message: the message is cut but still ends its line.
    const std::string huge_name(3000, 'n');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(book_open_checked(huge_name.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "book_open(): file name too long: \"nnnn";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_TRUE(book_is_open_file(good.c_str()));
}

// An installed book that the user may not write still plays; learning leaves it as it is.
TEST_F(AdapterBook, ReadOnlyBookPlaysAndLearnsNothing) {
    const uint64_t start = key_after("");
    const board_t board = book_test::board_after("");
    const std::vector<Entry> book = {{start, code("e2e4"), 1, 2, 3}};
    const std::string path = dir.write("read_only.bin", book_test::book_bytes(book));
    chmod(path.c_str(), 0444);
    if (access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "the superuser may write to read-only files";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(book_open_checked(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(book_move(&board, false), code("e2e4"));
    book_learn_move(&board, code("e2e4"), +1);
    book_flush();
    EXPECT_EQ(book_test::book_entries(book_test::read_file(path)), book);
}

TEST_F(AdapterBook, BookIsLookedForInThePackageFolder) {
    const uint64_t start = key_after("");
    const board_t board = book_test::board_after("");
    mkdir(dir.file("pkg").c_str(), 0755);
    dir.write("pkg/zz_package_book_test.bin", book_test::book_bytes({{start, code("d2d4"), 1}}));
    ASSERT_TRUE(book_open_checked("zz_package_book_test.bin"));
    EXPECT_TRUE(book_is_open_file(dir.file("pkg/zz_package_book_test.bin").c_str()));
    EXPECT_EQ(book_move(&board, false), code("d2d4"));
}

} // namespace
