// SPDX-License-Identifier: GPL-3.0-or-later
// Independent reader of opening-book files and position keys.
#include "book_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace zz_test {

// Computes position keys from FEN text, decodes book files into entries and turns the moves stored
// for a key into coordinate text. The random numbers are loaded from a text file of hexadecimal
// words, and every key is an XOR of some of them. A key from book_key() goes to book_moves(),
// which searches the entries that read_book() returned in file order.
static std::vector<uint64_t> random_table() {
    std::ifstream in(ZZ_TEST_DATA_DIR "/random64.txt");
    std::vector<uint64_t> table;
    std::string word;
    while (in >> word) table.push_back(std::stoull(word, nullptr, 16));
    return table;
}

uint64_t book_key(const std::string& fen) {
    static const std::vector<uint64_t> random = random_table();
    // Without the whole table no key is right: 0 matches no position of a book.
    if (random.size() != 781) return 0;
    const std::string pieces = "pnbrqk";
    uint64_t key = 0;
    size_t at = 0;
    // FEN lists the eighth rank first, so rank starts at 7 and falls at each slash.
    for (int rank = 7, file = 0; at < fen.size() && fen[at] != ' '; at++) {
        const char c = fen[at];
        if (c == '/') {
            rank--, file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const size_t kind = pieces.find(static_cast<char>(std::tolower(c)));
            if (kind == std::string::npos) return 0;
            // Black and white of a kind alternate: a white knight has index 1 * 2 + 1 = 3, so on
            // f3 it uses number 64 * 3 + 8 * 2 + 5 = 213.
            const int index = static_cast<int>(kind) * 2 + (std::isupper(c) ? 1 : 0);
            key ^= random.at(64 * index + 8 * rank + file++);
        }
    }
    const char side = fen.at(at + 1);
    // Here at is the blank after the pieces: side at at + 1, castling from at + 3.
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
    std::vector<BookEntry> entries;
    // A tail shorter than 16 bytes is ignored; a file that cannot be opened gives no entries.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        auto field = [&](int offset, int size) {
            uint64_t value = 0;
            // The high byte comes first: 1, 2 gives 258.
            for (int i = 0; i < size; i++) value = value << 8 | bytes[at + offset + i];
            return value;
        };
        entries.push_back({field(0, 8), static_cast<int>(field(8, 2)),
                           static_cast<int>(field(10, 2)), static_cast<int>(field(12, 2)),
                           static_cast<int>(field(14, 2))});
    }
    return entries;
}

std::string book_move_text(int move) {
    std::string text;
    // Origin first: 796 is 12 * 64 + 28, so "e2e4".
    for (int square : {(move >> 6) & 63, move & 63}) {
        text += static_cast<char>('a' + square % 8);
        text += static_cast<char>('1' + square / 8);
    }
    return text;
}

std::vector<std::string> book_moves(const std::vector<BookEntry>& book, uint64_t key) {
    // Needs entries sorted by key; an absent key gives an empty list.
    auto at = std::lower_bound(book.begin(), book.end(), key,
                               [](const BookEntry& e, uint64_t k) { return e.key < k; });
    std::vector<std::string> moves;
    for (; at != book.end() && at->key == key; ++at) moves.push_back(book_move_text(at->move));
    return moves;
}

} // namespace zz_test
