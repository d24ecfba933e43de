// SPDX-License-Identifier: GPL-3.0-or-later
// Reads opening-book files of the common format (16-byte big-endian entries sorted by key)
// and computes position keys from FEN with the published random table, independently of the
// program's own code, so tests can check the books the program writes and reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zz_test {

struct BookEntry {
    uint64_t key;
    int move;
    int weight, learn_games, learn_points;
};

// The key of a FEN position. The en-passant field must be "-" unless a capture is possible.
uint64_t book_key(const std::string& fen);

// Every entry of a book file.
std::vector<BookEntry> read_book(const std::string& path);

// A book move in coordinate notation: squares a1 = 0 .. h8 = 63, destination in bits 0-5 and
// origin in bits 6-11 (castling is the king taking its own rook).
std::string book_move_text(int move);

// The moves of a position in file order, found by binary search on the key.
std::vector<std::string> book_moves(const std::vector<BookEntry>& book, uint64_t key);

} // namespace zz_test
