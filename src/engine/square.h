// SPDX-License-Identifier: GPL-3.0-or-later
// Cells of the engine's 16x16 board: the playing area is files and ranks 4..11,
// so every knight or king step from a playing cell stays inside the array.
#pragma once

namespace engine {

constexpr int SquareNb = 256;

constexpr int FileA = 4, FileB = 5, FileC = 6, FileD = 7, FileE = 8, FileF = 9, FileG = 10,
              FileH = 11;
constexpr int Rank1 = 4, Rank2 = 5, Rank3 = 6, Rank4 = 7, Rank5 = 8, Rank6 = 9, Rank7 = 10,
              Rank8 = 11;

constexpr int square_make(int file, int rank) {
    return (rank << 4) | file;
}
constexpr int square_file(int square) {
    return square & 0xF;
}
constexpr int square_rank(int square) {
    return square >> 4;
}

// Square 0 is no playing cell and stands for "no square".
constexpr int SquareNone = 0;

constexpr int A1 = 0x44, B1 = 0x45, C1 = 0x46, D1 = 0x47, E1 = 0x48, F1 = 0x49, G1 = 0x4A,
              H1 = 0x4B;
constexpr int A2 = 0x54, B2 = 0x55, C2 = 0x56, D2 = 0x57, E2 = 0x58, F2 = 0x59, G2 = 0x5A,
              H2 = 0x5B;
constexpr int A3 = 0x64, B3 = 0x65, C3 = 0x66, D3 = 0x67, E3 = 0x68, F3 = 0x69, G3 = 0x6A,
              H3 = 0x6B;
constexpr int A4 = 0x74, B4 = 0x75, C4 = 0x76, D4 = 0x77, E4 = 0x78, F4 = 0x79, G4 = 0x7A,
              H4 = 0x7B;
constexpr int A5 = 0x84, B5 = 0x85, C5 = 0x86, D5 = 0x87, E5 = 0x88, F5 = 0x89, G5 = 0x8A,
              H5 = 0x8B;
constexpr int A6 = 0x94, B6 = 0x95, C6 = 0x96, D6 = 0x97, E6 = 0x98, F6 = 0x99, G6 = 0x9A,
              H6 = 0x9B;
constexpr int A7 = 0xA4, B7 = 0xA5, C7 = 0xA6, D7 = 0xA7, E7 = 0xA8, F7 = 0xA9, G7 = 0xAA,
              H7 = 0xAB;
constexpr int A8 = 0xB4, B8 = 0xB5, C8 = 0xB6, D8 = 0xB7, E8 = 0xB8, F8 = 0xB9, G8 = 0xBA,
              H8 = 0xBB;

// The cell of each square64 index (a1 = 0, b1 = 1, ..., h8 = 63).
constexpr int SquareFrom64[64] = {
    A1, B1, C1, D1, E1, F1, G1, H1, A2, B2, C2, D2, E2, F2, G2, H2, A3, B3, C3, D3, E3, F3,
    G3, H3, A4, B4, C4, D4, E4, F4, G4, H4, A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6,
    E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
};

// Rank xor RankMask[colour] is the rank seen from that colour (Rank1 = own first rank).
constexpr int RankMask[2] = {0, 0xF};
// First cell of each colour's promotion rank.
constexpr int PromoteRank[2] = {0xB0, 0x40};

// Built by square_init(): square64 of each cell (-1 off the board), and the cells of ranks 1 and 8.
extern int SquareTo64[SquareNb];
extern bool SquareIsPromote[SquareNb];

constexpr bool square_is_ok(int square) {
    return square >= 0 && square < SquareNb && square_file(square) >= FileA &&
           square_file(square) <= FileH && square_rank(square) >= Rank1 &&
           square_rank(square) <= Rank8;
}
// The same rank seen from the other side of the board.
constexpr int square_rank_for(int square, int colour) {
    return square_rank(square) ^ RankMask[colour];
}
// A1 <-> A8 and so on.
constexpr int square_flip(int square) {
    return square ^ 0xF0;
}
// The cell's colour on the chess board: 0 dark (a1), 1 light.
constexpr int square_colour(int square) {
    return (square ^ (square >> 4)) & 1;
}

// Fills SquareTo64 and SquareIsPromote; once at engine start.
void square_init();
constexpr int file_from_char(int c) {
    return c - 'a' + FileA;
}
constexpr int rank_from_char(int c) {
    return c - '1' + Rank1;
}
constexpr int file_to_char(int file) {
    return file - FileA + 'a';
}
constexpr int rank_to_char(int rank) {
    return rank - Rank1 + '1';
}
// Writes "e4" and a terminating zero; false if size < 3.
bool square_to_string(int square, char out[], int size);
// The cell of exactly two characters "a1".."h8", 0 for anything else.
int square_from_string(const char text[]);

} // namespace engine
