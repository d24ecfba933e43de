// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's opening book: 16-byte big-endian entries sorted by position key, read straight
// from the file on every lookup, with learning counters written back in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board.h"

namespace adapter {

// Bytes of one entry in the file.
constexpr int BookEntrySize = 16;

// One entry of a book file.
struct book_entry_t {
    uint64_t key;          // position before the move
    uint16_t move;         // adapter move encoding, 0 = none
    uint16_t weight;       // preference, larger is better
    uint16_t learn_games;  // games in which the move was learnt
    uint16_t learn_points; // 2 per win, 1 per draw for the side that played it
};

// No book, size 0.
void book_clear();
// Opens the book as named or from the package data directory; fatal on failure.
void book_open(const char* file_name);
// The same, but a failure prints its message on standard output and returns false, leaving
// the current book as it was.
bool book_open_checked(const char* file_name);
// The same, with the message left in error (size bytes) instead of printed.
bool book_open_reporting(const char* file_name, char* error, size_t size);
// The open book is the file at that path (same file, whatever the name).
bool book_is_open_file(const char* file_name);
// Opens the current book's file again, after it was replaced on disk; false (message printed,
// no book) when that fails.
bool book_reopen();
// Entries of the open book, 0 without one.
int64_t book_size();

// The position has at least one entry.
bool is_in_book(const board_t* board);
// A legal book move of the position or 0: weighted at random, the best, or (worst true, which
// wins over random) the lowest weighted below 10000.
int book_move(const board_t* board, bool random, bool worst = false);
// Prints the legal book moves of the position with their shares, then an empty line.
void book_disp(const board_t* board);
// Records a result (+1 won, 0 draw, -1 lost, for the side that played the move) in the
// position's first entry of that move and writes the entry back.
void book_learn_move(const board_t* board, int move, int result);
// Flushes learnt entries to the file.
void book_flush();
// Closes the file.
void book_close();

// Encodes an entry as the 16 bytes of the file.
void book_entry_to_bytes(const book_entry_t* entry, unsigned char bytes[BookEntrySize]);

} // namespace adapter
