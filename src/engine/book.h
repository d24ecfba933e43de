// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own opening book: read-only lookups in a file of 16-byte
// big-endian entries sorted by position key, with a weighted random pick.
#pragma once

#include <cstdint>

namespace engine {

struct board_t;

// No book open.
void book_init();
// Opens the book, trying the package data directory when the name alone fails;
// a missing or unreadable file leaves the engine without a book.
void book_open(const char* file_name);
// Closes the book (tests and re-opening only; the engine keeps it open).
void book_close();
// A legal move from the book for the position, or 0.
int book_move(board_t* board);
// Number of entries in the open book (0 without one).
int book_size();

} // namespace engine
