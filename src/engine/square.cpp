// SPDX-License-Identifier: GPL-3.0-or-later
// Cell numbering tables and the text form of a square.
#include "square.h"

namespace engine {

// Zero until square_init() runs, when every cell would read as index 0, the one a1 has.
int SquareTo64[SquareNb];
bool SquareIsPromote[SquareNb];

void square_init() {
    for (int square = 0; square < SquareNb; ++square) {
        // Covers all 256 cells first, since the second loop only visits the 64 playing ones.
        SquareTo64[square] = -1;
        SquareIsPromote[square] = false;
    }
    for (int sq64 = 0; sq64 < 64; ++sq64) {
        const int square = SquareFrom64[sq64];
        SquareTo64[square] = sq64;
        SquareIsPromote[square] = square_rank(square) == Rank1 || square_rank(square) == Rank8;
    }
}

bool square_to_string(int square, char out[], int size) {
    // On failure out is left untouched.
    if (size < 3) return false;
    out[0] = static_cast<char>(file_to_char(square_file(square)));
    out[1] = static_cast<char>(rank_to_char(square_rank(square)));
    out[2] = '\0';
    return true;
}

int square_from_string(const char text[]) {
    // Testing in order stops at an early terminator, so a shorter text is never read past its end.
    if (text[0] < 'a' || text[0] > 'h') return SquareNone;
    if (text[1] < '1' || text[1] > '8') return SquareNone;
    if (text[2] != '\0') return SquareNone;
    // "e4" gives file 8 and rank 7, so 0x78.
    return square_make(file_from_char(text[0]), rank_from_char(text[1]));
}

} // namespace engine
