// SPDX-License-Identifier: GPL-3.0-or-later
// The opening books made during the build, read back with the tests' own reader of the common
// 16-byte big-endian format and keys computed from the published random table: known
// positions must offer the known moves, main lines first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/book_file.h"

using zz_test::book_key;
using zz_test::book_move_text;
using zz_test::book_moves;
using zz_test::BookEntry;
using zz_test::read_book;

namespace {

const char* const Books[] = {"book.bin", "book_small.bin"};

#ifdef ZZ_HAVE_BOOKS
constexpr bool HaveBooks = true;
#else
constexpr bool HaveBooks = false;
#endif

// A build without the opening data makes no books.
class ShippedBooks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveBooks) GTEST_SKIP() << "no opening data in this build: no books";
    }
};

TEST_F(ShippedBooks, SortedByKeyThenWeightWithoutLearning) {
    for (const char* name : Books) {
        const std::vector<BookEntry> book = read_book(std::string(ZZ_BOOK_DIR "/") + name);
        ASSERT_GT(book.size(), 1000u) << name;
        EXPECT_EQ(std::ifstream(std::string(ZZ_BOOK_DIR "/") + name, std::ios::ate).tellg(),
                  static_cast<std::streamoff>(16 * book.size()))
            << name << ": whole entries only";
        for (size_t i = 0; i < book.size(); i++) {
            const BookEntry& e = book[i];
            EXPECT_GT(e.weight, 0) << name << " entry " << i;
            EXPECT_EQ(e.learn_games, 0) << name << " entry " << i;
            EXPECT_EQ(e.learn_points, 0) << name << " entry " << i;
            EXPECT_EQ(e.move >> 12, 0) << name << " entry " << i << ": no promotions";
            if (i == 0) continue;
            const BookEntry& before = book[i - 1];
            ASSERT_LE(before.key, e.key) << name << " entry " << i;
            if (before.key == e.key) {
                EXPECT_GE(before.weight, e.weight) << name << " entry " << i;
            }
        }
    }
}

TEST_F(ShippedBooks, KnownPositionsOfferTheMainLinesFirst) {
    const struct {
        const char* line;
        const char* fen;
        std::vector<std::string> first; // the heaviest moves, in order
        std::vector<std::string> also;  // further moves of the position
    } cases[] = {
        {"start",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"e2e4", "d2d4", "c2c4", "g1f3"},
         {"b1c3", "g2g3", "f2f4"}},
        {"1. e4",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         {"e7e5", "c7c5", "e7e6", "c7c6"},
         {"d7d5", "g8f6", "g7g6", "d7d6"}},
        {"1. d4",
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
         {"g8f6", "d7d5"},
         {"f7f5", "e7e6", "c7c5"}},
        {"1. e4 c5",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         {"g1f3"},
         {"b1c3", "d2d4", "c2c3", "f2f4"}},
        {"1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3",
         "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5",
         {"a7a6"},
         {"g7g6", "b8c6"}},
        // Castling is written as the king taking its own rook.
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6",
         "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 5",
         {"e1h1"},
         {"d2d3"}},
    };
    for (const char* name : Books) {
        const std::vector<BookEntry> book = read_book(std::string(ZZ_BOOK_DIR "/") + name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " after " + c.line);
            const std::vector<std::string> moves = book_moves(book, book_key(c.fen));
            ASSERT_GE(moves.size(), c.first.size());
            EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + c.first.size()),
                      c.first);
            for (const std::string& move : c.also)
                EXPECT_NE(std::find(moves.begin(), moves.end(), move), moves.end()) << move;
        }
    }
}

TEST_F(ShippedBooks, TheEngineBookHoldsTheSharedMovesOnly) {
    const std::vector<BookEntry> full = read_book(ZZ_BOOK_DIR "/book.bin");
    const std::vector<BookEntry> small = read_book(ZZ_BOOK_DIR "/book_small.bin");
    EXPECT_LT(small.size(), full.size());
    // Every entry of the small book is in the full one with the same weight.
    for (const BookEntry& e : small) {
        auto at = std::lower_bound(full.begin(), full.end(), e.key,
                                   [](const BookEntry& f, uint64_t k) { return f.key < k; });
        bool found = false;
        for (; at != full.end() && at->key == e.key; ++at)
            found = found || (at->move == e.move && at->weight == e.weight);
        EXPECT_TRUE(found) << std::hex << e.key << " " << book_move_text(e.move);
        EXPECT_GE(e.weight, 2) << "a move of one named line only";
    }
    // The end of a line that no other named line shares: 1. Nh3 d5 2. g3 e5 3. f4 Bxh3
    // 4. Bxh3 exf4 5. O-O fxg3, then 6. hxg3 (5. O-O is shared by a line that transposes).
    const uint64_t gent = book_key("rn1qkbnr/ppp2ppp/8/3p4/8/6pB/PPPPP2P/RNBQ1RK1 w kq - 0 6");
    EXPECT_FALSE(book_moves(full, gent).empty());
    EXPECT_TRUE(book_moves(small, gent).empty());
}

} // namespace
