// SPDX-License-Identifier: GPL-3.0-or-later
// Position keys: the table against its published values, and the keys of known positions
// reached by playing moves on the adapter's board.
#include "adapter/hash.h"

#include <fstream>
#include <string>

#include "adapter/fen.h"
#include "adapter/random.h"
#include "book_fixture.h"

using namespace adapter;

namespace {

TEST(AdapterHash, TableMatchesTheDataFile) {
    std::ifstream in(std::string(ZZ_TEST_DATA_DIR) + "/random64.txt");
    ASSERT_TRUE(in.good());
    std::string word;
    int n = 0;
    for (; in >> word; n++) {
        ASSERT_LT(n, RandomSize);
        EXPECT_EQ(Random64[n], std::stoull(word, nullptr, 16)) << "entry " << n;
    }
    EXPECT_EQ(n, RandomSize);
}

TEST(AdapterHash, KeysOfKnownPositions) {
    book_test::init_model();
    const struct {
        const char* moves;
        uint64_t key;
    } cases[] = {
        {"", 0x463B96181691FC9CULL},
        // A double step that no pawn can take leaves the en-passant entry out.
        {"e2e4", 0x823C9B50FD114196ULL},
        {"e2e4 d7d5", 0x0756B94461C50FB0ULL},
        // f7f5 beside the pawn on e5: the en-passant entry of file f is in.
        {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78ULL},
        // The king's move drops both White rights.
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652A607CA3F242C1ULL},
    };
    for (const auto& c : cases) {
        const board_t board = book_test::board_after(c.moves);
        EXPECT_EQ(board.key, c.key) << "after \"" << c.moves << "\"";
        EXPECT_EQ(hash_key(&board), c.key) << "from scratch after \"" << c.moves << "\"";
    }
}

// The FEN reader keeps an en-passant square only where a capture is possible, so positions
// set from FEN get the same keys as the same positions reached by moves.
TEST(AdapterHash, KeysOfPositionsSetFromFen) {
    book_test::init_model();
    const struct {
        const char* fen;
        uint64_t key;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463B96181691FC9CULL},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ULL},
    };
    for (const auto& c : cases) {
        board_t board;
        ASSERT_TRUE(board_from_fen(&board, c.fen));
        EXPECT_EQ(board.key, c.key) << c.fen;
        EXPECT_EQ(hash_key(&board), c.key) << c.fen;
    }
}

// The known keys set all four castling rights or none of White's and one en-passant file: each
// right, each file and the side to move must still find its own table entry.
TEST(AdapterHash, EachRightFileAndTurnHasItsOwnEntry) {
    book_test::init_model();
    const auto key = [](const std::string& fen) {
        board_t board;
        EXPECT_TRUE(board_from_fen(&board, fen.c_str())) << fen;
        EXPECT_EQ(hash_key(&board), board.key) << fen;
        return board.key;
    };
    const std::string rooks = "r3k2r/8/8/8/8/8/8/R3K2R w ";
    const uint64_t all = key(rooks + "KQkq - 0 1");
    const struct {
        const char* rights; // all rights but one
        int entry;
    } castles[] = {{"Qkq", 768}, {"Kkq", 769}, {"KQq", 770}, {"KQk", 771}};
    for (const auto& c : castles)
        EXPECT_EQ(all ^ key(rooks + c.rights + " - 0 1"), Random64[c.entry]) << c.rights;
    EXPECT_EQ(all ^ key(rooks + "- - 0 1"),
              Random64[768] ^ Random64[769] ^ Random64[770] ^ Random64[771]);

    // Pawns side by side on the fifth (fourth) rank, so every file can have a capture.
    for (int file = 0; file < 8; file++) {
        const char f = static_cast<char>('a' + file);
        const std::string white =
            file % 2 ? "4k3/8/8/PpPpPpPp/8/8/8/4K3 w - " : "4k3/8/8/pPpPpPpP/8/8/8/4K3 w - ";
        const std::string black =
            file % 2 ? "4k3/8/8/8/pPpPpPpP/8/8/4K3 b - " : "4k3/8/8/8/PpPpPpPp/8/8/4K3 b - ";
        EXPECT_EQ(key(white + f + "6 0 1") ^ key(white + "- 0 1"), Random64[772 + file]) << f;
        EXPECT_EQ(key(black + f + "3 0 1") ^ key(black + "- 0 1"), Random64[772 + file]) << f;
    }

    const std::string kings = "4k3/8/8/8/8/8/8/4K3 ";
    EXPECT_EQ(key(kings + "w - - 0 1") ^ key(kings + "b - - 0 1"), Random64[780]);
}

} // namespace
