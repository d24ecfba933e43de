// The opening books made during the build, read back with a reader of the common 16-byte
// big-endian format written here, and keys computed here from the published random table:
// known positions must offer the known moves, main lines first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct BookEntry {
    uint64_t key;
    int move;
    int weight, learn_games, learn_points;
};

std::vector<uint64_t> random_table() {
    std::ifstream in(ZZ_TEST_DATA_DIR "/random64.txt");
    std::vector<uint64_t> table;
    std::string word;
    while (in >> word) table.push_back(std::stoull(word, nullptr, 16));
    return table;
}

// The key of a FEN position. The en-passant field must be "-" unless a capture is possible.
uint64_t key_of(const std::string& fen) {
    static const std::vector<uint64_t> random = random_table();
    if (random.size() != 781) {
        ADD_FAILURE() << "random64.txt holds " << random.size() << " numbers";
        return 0;
    }
    const std::string pieces = "pnbrqk";
    uint64_t key = 0;
    size_t at = 0;
    for (int rank = 7, file = 0; at < fen.size() && fen[at] != ' '; at++) {
        const char c = fen[at];
        if (c == '/') {
            rank--, file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const size_t kind = pieces.find(static_cast<char>(std::tolower(c)));
            EXPECT_NE(kind, std::string::npos) << fen;
            const int index = static_cast<int>(kind) * 2 + (std::isupper(c) ? 1 : 0);
            key ^= random[64 * index + 8 * rank + file++];
        }
    }
    const char side = fen.at(at + 1);
    const std::string castling = fen.substr(at + 3, fen.find(' ', at + 3) - (at + 3));
    const std::string rights = "KQkq";
    for (int i = 0; i < 4; i++)
        if (castling.find(rights[i]) != std::string::npos) key ^= random[768 + i];
    const char en_passant = fen.at(at + 4 + castling.size());
    if (en_passant != '-') key ^= random[772 + (en_passant - 'a')];
    if (side == 'w') key ^= random[780];
    return key;
}

std::vector<BookEntry> read_book(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size() % 16, 0u) << path;
    std::vector<BookEntry> entries;
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        auto field = [&](int offset, int size) {
            uint64_t value = 0;
            for (int i = 0; i < size; i++) value = value << 8 | bytes[at + offset + i];
            return value;
        };
        entries.push_back({field(0, 8), static_cast<int>(field(8, 2)),
                           static_cast<int>(field(10, 2)), static_cast<int>(field(12, 2)),
                           static_cast<int>(field(14, 2))});
    }
    return entries;
}

// Squares a1 = 0 .. h8 = 63, destination in bits 0-5 and origin in bits 6-11.
std::string move_text(int move) {
    std::string text;
    for (int square : {(move >> 6) & 63, move & 63}) {
        text += static_cast<char>('a' + square % 8);
        text += static_cast<char>('1' + square / 8);
    }
    return text;
}

// The moves of a position in file order, found by binary search on the key.
std::vector<std::string> moves_of(const std::vector<BookEntry>& book, uint64_t key) {
    auto at = std::lower_bound(book.begin(), book.end(), key,
                               [](const BookEntry& e, uint64_t k) { return e.key < k; });
    std::vector<std::string> moves;
    for (; at != book.end() && at->key == key; ++at) moves.push_back(move_text(at->move));
    return moves;
}

const char* const Books[] = {"book.bin", "book_small.bin"};

TEST(ShippedBooks, SortedByKeyThenWeightWithoutLearning) {
    for (const char* name : Books) {
        const std::vector<BookEntry> book = read_book(std::string(ZZ_BOOK_DIR "/") + name);
        ASSERT_GT(book.size(), 1000u) << name;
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

TEST(ShippedBooks, KnownPositionsOfferTheMainLinesFirst) {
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
            const std::vector<std::string> moves = moves_of(book, key_of(c.fen));
            ASSERT_GE(moves.size(), c.first.size());
            EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + c.first.size()),
                      c.first);
            for (const std::string& move : c.also)
                EXPECT_NE(std::find(moves.begin(), moves.end(), move), moves.end()) << move;
        }
    }
}

TEST(ShippedBooks, TheEngineBookHoldsTheSharedMovesOnly) {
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
        EXPECT_TRUE(found) << std::hex << e.key << " " << move_text(e.move);
        EXPECT_GE(e.weight, 2) << "a move of one named line only";
    }
    // The end of a line that no other named line shares: 1. Nh3 d5 2. g3 e5 3. f4 Bxh3
    // 4. Bxh3 exf4 5. O-O fxg3, then 6. hxg3 (5. O-O is shared by a line that transposes).
    const uint64_t gent = key_of("rn1qkbnr/ppp2ppp/8/3p4/8/6pB/PPPPP2P/RNBQ1RK1 w kq - 0 6");
    EXPECT_FALSE(moves_of(full, gent).empty());
    EXPECT_TRUE(moves_of(small, gent).empty());
}

} // namespace
