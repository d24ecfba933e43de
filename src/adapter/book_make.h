// SPDX-License-Identifier: GPL-3.0-or-later
// Book building: replays the games of a PGN file, counts how often each move was played in
// each position and how it scored, and writes the filtered, sorted statistics as a book file.
#pragma once

#include <cstdint>

namespace adapter {

// Statistics of one position and move while building.
struct book_make_entry_t {
    uint64_t key;    // position before the move
    uint16_t move;   // adapter move encoding
    uint16_t games;  // times played in that position
    uint16_t points; // 2 per win, 1 per draw for the side that played it
    int16_t colour;  // side to move
};

// What a build did, for callers that report it.
struct book_make_stats_t {
    int games;   // games read
    int skipped; // of which set up from a FEN position and not replayed
    int entries; // different position-move pairs seen
    int saved;   // entries written to the book
};

// Builds a book. Arguments: "make-book" (skipped), "-pgn FILE" (the games), "-bin FILE"
// (the book, "book.bin" by default) and "-min-game N" (games an entry needs, 3 by default). Reports progress on standard output. On any error (bad
// arguments, a PGN syntax error, an illegal move, a failed write) it prints the message,
// leaves any existing book file untouched and returns false. The book is replaced atomically;
// when it is the adapter's open book, that is reopened.
bool book_make(int argc, const char* const argv[], book_make_stats_t* stats = nullptr);

// Sort order of the saved entries: key ascending as unsigned numbers, then points descending.
// Negative, zero or positive like a qsort comparison.
int key_compare(const book_make_entry_t* a, const book_make_entry_t* b);

} // namespace adapter
