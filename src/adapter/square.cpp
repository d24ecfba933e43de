// SPDX-License-Identifier: GPL-3.0-or-later
// Squares of the adapter's board.
#include "square.h"

#include "colour.h"

namespace adapter {

// Maps squares of the 16-wide board to 0..63 indices and to text, and back. square_init has to run
// before square_to_64, whereas square_is_ok works by arithmetic and needs no table. Failed lookups
// give 0 for a square, which is a margin square and so never a real one, and -1 for an index.
const int SquareFrom64[64] = {
    36,  37,  38,  39,  40,  41,  42,  43,  52,  53,  54,  55,  56,  57,  58,  59,
    68,  69,  70,  71,  72,  73,  74,  75,  84,  85,  86,  87,  88,  89,  90,  91,
    100, 101, 102, 103, 104, 105, 106, 107, 116, 117, 118, 119, 120, 121, 122, 123,
    132, 133, 134, 135, 136, 137, 138, 139, 148, 149, 150, 151, 152, 153, 154, 155,
};

int SquareTo64[SquareNb];

void square_init() {
    for (int sq = 0; sq < SquareNb; ++sq) SquareTo64[sq] = -1;
    for (int i = 0; i < 64; ++i) SquareTo64[SquareFrom64[i]] = i;
}

int square_from_64(int index) {
    return (index >= 0 && index < 64) ? SquareFrom64[index] : 0;
}

int square_to_64(int square) {
    return (square >= 0 && square < SquareNb) ? SquareTo64[square] : -1;
}

bool square_is_ok(int square) {
    if (square < 0 || square >= SquareNb) return false;
    // Both coordinates need checking: 44, just right of h1, has a valid rank but file 12.
    int file = square % 16, rank = square / 16;
    return file >= 4 && file <= 11 && rank >= 2 && rank <= 9;
}

bool square_is_promote(int square) {
    int rank = square_rank(square);
    return rank == 0 || rank == 7;
}

int square_side_rank(int square, int colour) {
    int rank = square_rank(square);
    // Black's ranks are mirrored, so e7 with rank 6 gives 1, the same as e2 for White.
    return colour_is_black(colour) ? 7 - rank : rank;
}

int file_from_char(int c) {
    // There is no range check here; callers test with char_is_file first.
    return c - 'a';
}
int rank_from_char(int c) {
    return c - '1';
}
int file_to_char(int file) {
    return 'a' + file;
}
int rank_to_char(int rank) {
    return '1' + rank;
}
bool char_is_file(int c) {
    return c >= 'a' && c <= 'h';
}
bool char_is_rank(int c) {
    return c >= '1' && c <= '8';
}

bool square_to_string(int square, char text[], int size) {
    if (size < 3 || !square_is_ok(square)) return false;
    text[0] = static_cast<char>(file_to_char(square_file(square)));
    text[1] = static_cast<char>(rank_to_char(square_rank(square)));
    text[2] = '\0';
    return true;
}

int square_from_string(const char text[]) {
    if (text == nullptr) return 0;
    // The tests run left to right and stop at the first failure, so a shorter string is not read
    // past its terminator.
    if (!char_is_file(text[0]) || !char_is_rank(text[1]) || text[2] != '\0') return 0;
    return square_make(file_from_char(text[0]), rank_from_char(text[1]));
}

} // namespace adapter
