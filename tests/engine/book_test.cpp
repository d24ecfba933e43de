// SPDX-License-Identifier: GPL-3.0-or-later
// Engine book: weighted choice, moves that cannot be played, odd files and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/book.h"
#include "engine/fen.h"
#include "engine/move.h"
#include "engine_setup.h"

using namespace engine;

namespace {

struct Entry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// Book moves: destination in bits 0-5, origin in bits 6-11 (a1 = 0), promotion above.
uint16_t book_move_code(const char* text) {
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    return static_cast<uint16_t>((from << 6) | to);
}

class EngineBook : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_test_setup();
        // One file per test and process: ctest runs the tests side by side.
        path = ::testing::TempDir() + "engine_book_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid()) + ".bin";
        board_from_fen(&start, StartFen);
    }
    void TearDown() override {
        book_close();
        std::remove(path.c_str());
    }

    // Writes big-endian 16-byte entries, sorted by key as the format requires.
    void write_book(std::vector<Entry> entries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (const Entry& e : entries) {
            unsigned char bytes[16] = {};
            for (int i = 0; i < 8; i++)
                bytes[i] = static_cast<unsigned char>(e.key >> (56 - 8 * i));
            bytes[8] = static_cast<unsigned char>(e.move >> 8);
            bytes[9] = static_cast<unsigned char>(e.move);
            bytes[10] = static_cast<unsigned char>(e.weight >> 8);
            bytes[11] = static_cast<unsigned char>(e.weight);
            bytes[12] = 0xFF; // learning counters: never read by the engine
            bytes[14] = 0xFF;
            ASSERT_EQ(std::fwrite(bytes, 1, 16, file), 16u);
        }
        std::fclose(file);
    }

    std::string str(int move) {
        char text[8];
        move_to_string(move, text, sizeof text);
        return text;
    }

    std::string path;
    board_t start;
};

TEST_F(EngineBook, MovesAreChosenByWeight) {
    // Neighbouring keys on both sides make sure the lookup finds exactly this position.
    write_book({
        {start.key - 1, book_move_code("a2a3"), 50},
        {start.key, book_move_code("e2e4"), 3},
        {start.key, book_move_code("d2d4"), 1},
        {start.key, book_move_code("g1f3"), 0},
        {start.key + 1, book_move_code("h2h3"), 50},
    });
    book_open(path.c_str());
    ASSERT_EQ(book_size(), 5);

    std::srand(12345);
    int e4 = 0, d4 = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; i++) {
        const std::string move = str(book_move(&start));
        if (move == "e2e4")
            e4++;
        else if (move == "d2d4")
            d4++;
        else
            ADD_FAILURE() << "unexpected book move " << move;
    }
    // About three in four; a wide band keeps the check independent of the generator.
    EXPECT_GT(e4, draws * 68 / 100);
    EXPECT_LT(e4, draws * 82 / 100);
    EXPECT_EQ(e4 + d4, draws);

    // A position the book does not hold.
    board_t other;
    board_from_fen(&other, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(book_move(&other), MoveNone);
}

TEST_F(EngineBook, CastlingAndPromotionEntriesAreNeverPlayed) {
    board_t castle;
    board_from_fen(&castle, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    board_t promote;
    board_from_fen(&promote, "4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // Castling is stored as the king taking its own rook; a promotion sets bits 12-14.
    write_book({
        {castle.key, book_move_code("e1h1"), 10},
        {castle.key, book_move_code("e1a1"), 10},
        {promote.key, static_cast<uint16_t>(book_move_code("a7a8") | (4 << 12)), 10},
    });
    book_open(path.c_str());
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(book_move(&castle), MoveNone);
        EXPECT_EQ(book_move(&promote), MoveNone);
    }
}

TEST_F(EngineBook, EntryForAnIllegalMoveGivesNoMove) {
    // e2e5 is no move of the start position; a move of 0 is no move either.
    write_book({{start.key, book_move_code("e2e5"), 5}, {start.key, 0, 5}});
    book_open(path.c_str());
    for (int i = 0; i < 20; i++) EXPECT_EQ(book_move(&start), MoveNone);
}

TEST_F(EngineBook, EmptyMissingAndPackageDirectoryBooks) {
    write_book({});
    book_open(path.c_str());
    EXPECT_EQ(book_size(), 0);
    EXPECT_EQ(book_move(&start), MoveNone);
    book_close();

    book_open("no-such-book-here.bin");
    EXPECT_EQ(book_size(), 0);
    EXPECT_EQ(book_move(&start), MoveNone);

    // A bare name not found here is looked for in the package data directory.
    write_book({{start.key, book_move_code("c2c4"), 1}});
    const std::string dir = ::testing::TempDir();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    setenv("ZERUZARIZ_PKGDATADIR", dir.c_str(), 1);
    book_open(name.c_str());
    unsetenv("ZERUZARIZ_PKGDATADIR");
    EXPECT_EQ(book_size(), 1);
    EXPECT_EQ(str(book_move(&start)), "c2c4");
    book_close();

    // A name that opens as given is used whatever its length; only a composed
    // name has to fit the buffer.
    std::string long_path = dir;
    for (int i = 0; i < 140; i++) long_path += "./";
    long_path += name;
    ASSERT_GT(long_path.size(), 256u);
    book_open(long_path.c_str());
    EXPECT_EQ(book_size(), 1);
    EXPECT_EQ(str(book_move(&start)), "c2c4");
    book_close();

    // A composed name beyond the name buffer is refused, not cut into another file.
    setenv("ZERUZARIZ_PKGDATADIR", std::string(300, 'x').c_str(), 1);
    book_open(name.c_str());
    unsetenv("ZERUZARIZ_PKGDATADIR");
    EXPECT_EQ(book_size(), 0);
}

TEST_F(EngineBook, CutLastEntryIsNotCounted) {
    write_book({{start.key, book_move_code("e2e4"), 1}, {start.key, book_move_code("g1f3"), 1000}});
    // Keep 10 bytes of the second entry: its weight is gone with the rest.
    ASSERT_EQ(truncate(path.c_str(), 26), 0);
    book_open(path.c_str());
    EXPECT_EQ(book_size(), 1);
    for (int i = 0; i < 20; i++) EXPECT_EQ(str(book_move(&start)), "e2e4");
}

TEST_F(EngineBook, FolderIsNoBook) {
    // A folder opens for reading on some systems; it must not be read as entries.
    const std::string dir = ::testing::TempDir();
    book_open(dir.c_str());
    EXPECT_EQ(book_size(), 0);
    EXPECT_EQ(book_move(&start), MoveNone);

    // The same for an empty name that composes the package data directory itself.
    setenv("ZERUZARIZ_PKGDATADIR", dir.c_str(), 1);
    book_open("");
    unsetenv("ZERUZARIZ_PKGDATADIR");
    EXPECT_EQ(book_size(), 0);
    EXPECT_EQ(book_move(&start), MoveNone);

    // A folder given by name falls back to the package directory, where a book may be.
    write_book({{start.key, book_move_code("d2d4"), 1}});
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string sub = dir + "engine_book_folder_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    ASSERT_EQ(symlink(path.c_str(), (sub + "/" + name).c_str()), 0);
    // "name" is a folder here, not a file: made as a folder in the current directory.
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    setenv("ZERUZARIZ_PKGDATADIR", sub.c_str(), 1);
    book_open(name.c_str());
    unsetenv("ZERUZARIZ_PKGDATADIR");
    rmdir(name.c_str());
    std::remove((sub + "/" + name).c_str());
    rmdir(sub.c_str());
    EXPECT_EQ(book_size(), 1);
    EXPECT_EQ(str(book_move(&start)), "d2d4");
}

} // namespace
