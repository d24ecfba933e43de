// SPDX-License-Identifier: GPL-3.0-or-later
// Squares of the adapter's 16x12 board: the playing area is files 4..11 of
// ranks 2..9, the margin lets knight and king steps leave the board safely.
#pragma once

namespace adapter {

constexpr int SquareNb = 192;
constexpr int SquareNone = 0;
constexpr int FileNb = 8;
constexpr int RankNb = 8;

// Square numbers of a few squares the code names.
constexpr int SquareA1 = 36, SquareB1 = 37, SquareC1 = 38, SquareD1 = 39, SquareE1 = 40,
              SquareF1 = 41, SquareG1 = 42, SquareH1 = 43;
constexpr int SquareA8 = 148, SquareB8 = 149, SquareC8 = 150, SquareD8 = 151, SquareE8 = 152,
              SquareF8 = 153, SquareG8 = 154, SquareH8 = 155;

// Square number of each 0..63 index (a1 = 0, h8 = 63).
extern const int SquareFrom64[64];
// The inverse: 0..63 index of each square, -1 on the margin (filled by square_init).
extern int SquareTo64[SquareNb];

// Fills SquareTo64.
void square_init();

constexpr int square_make(int file, int rank) {
    return (rank + 2) * 16 + (file + 4);
}
constexpr int square_file(int square) {
    return (square - 4) & 7;
}
constexpr int square_rank(int square) {
    return square / 16 - 2;
}
int square_from_64(int index);
int square_to_64(int square);
// On the playing area.
bool square_is_ok(int square);
// On rank 1 or rank 8.
bool square_is_promote(int square);
// En-passant target (rank 3 or 6) <-> square of the pawn that can be taken.
constexpr int square_ep_dual(int square) {
    return square ^ 16;
}
// 0 or 1: the colour of the square on the chess board.
constexpr int square_colour(int square) {
    return (square & 1) ^ ((square / 16) & 1);
}
// Rank counted from that colour's own side, 0..7.
int square_side_rank(int square, int colour);

int file_from_char(int c);
int rank_from_char(int c);
int file_to_char(int file);
int rank_to_char(int rank);
bool char_is_file(int c);
bool char_is_rank(int c);

// Writes the two characters of the square ("e4"); false if size is below 3.
bool square_to_string(int square, char text[], int size);
// Exactly a file letter and a rank digit; the square, or 0.
int square_from_string(const char text[]);

} // namespace adapter
