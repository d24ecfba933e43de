// Position keys: the table against its published values, and the keys of known positions
// reached by playing moves on the adapter's board.
#include "adapter/hash.h"

#include <fstream>
#include <string>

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

} // namespace
