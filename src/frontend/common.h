// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's chess model: squares, pieces, move codes, the board record,
// the game record and the move stack, with the globals every module shares.
#pragma once

#include <cstdint>
#include <cstdio>

// Square s is bit 63 - s: a1 is the most significant bit, h8 the least.
using BitBoard = uint64_t;

// clang-format off
enum Square {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

constexpr int white = 0;
constexpr int black = 1;

// Piece codes; bpawn is only a move pattern (the black pawn's captures).
constexpr int empty = 0;
constexpr int pawn = 1;
constexpr int knight = 2;
constexpr int bishop = 3;
constexpr int rook = 4;
constexpr int queen = 5;
constexpr int king = 6;
constexpr int bpawn = 7;

// Castling rights bits.
constexpr int WKINGCASTLE = 1;
constexpr int WQUEENCASTLE = 2;
constexpr int BKINGCASTLE = 4;
constexpr int BQUEENCASTLE = 8;

// Bits of the front end's mode word `flags`.
constexpr int QUIT = 0x0001;
constexpr int THINKING = 0x0004;
constexpr int MANUAL = 0x0008;
constexpr int UCI = 0x0020;
constexpr int HALTED = 0x0040;
constexpr int HASH = 0x0080;
constexpr int NULLMOVE = 0x0200;
constexpr int XBOARD = 0x0400;
constexpr int ANALYZE = 0x8000;

// Move code: destination in bits 0-5, origin in 6-11, promotion piece in
// 12-14, captured piece in 15-17 (filled in by MakeMove), flags above.
constexpr int CASTLING = 0x200000;
constexpr int ENPASSANT = 0x400000;

constexpr int MoveCode(int from, int to) {
    return (from << 6) | to;
}
constexpr int ToSq(int move) {
    return move & 63;
}
constexpr int FromSq(int move) {
    return (move >> 6) & 63;
}
constexpr int PromotePiece(int move) {
    return (move >> 12) & 7;
}
constexpr int CapturePiece(int move) {
    return (move >> 15) & 7;
}

constexpr int Rank(int sq) {
    return sq >> 3;
}
constexpr int File(int sq) {
    return sq & 7;
}

// Capacities fixed by the design.
constexpr int MAXGAME = 600;  // entries of the game record
constexpr int MAXTREE = 2000; // entries of the move stack
constexpr int MAXPLY = 16;    // move lists on the stack (plies 0 .. MAXPLY-2)
constexpr int SANSIZE = 8;    // SAN text with its terminator

struct Board {
    BitBoard pieces[2][7]; // [colour][piece code]; index 0 stays empty
    BitBoard colour_pieces[2];
    BitBoard occupied;
    BitBoard occupied_r90;  // files in consecutive bits
    BitBoard occupied_r45;  // a1-h8 diagonals in consecutive bits
    BitBoard occupied_r315; // h1-a8 diagonals in consecutive bits
    int16_t ep_square;      // square passed over by a double pawn step, -1 if none
    int16_t castle_rights;
    int16_t side; // colour to move
    int16_t king_square[2];
};

struct GameEntry {
    int move; // as completed by MakeMove (captured piece included)
    int16_t ep_square;
    int16_t castle_rights; // both as they were before the move
    char san[SANSIZE];
    char* comments; // owned (malloc'd) text attached by the game reader, or null
};

struct MoveEntry {
    int move;
    int score;
};

extern Board board;
extern int cboard[64]; // piece code on each square, 0 when empty

extern GameEntry Game[MAXGAME];
extern int GameCnt; // index of the last move made, -1 before the first

// The move stack: the list of ply p runs from TreePtr[p] to TreePtr[p + 1].
extern MoveEntry Tree[MAXTREE];
extern MoveEntry* TreePtr[MAXPLY];
extern uint64_t GenCnt;

extern int flags;
extern int computer;
// The opponent's name (given by `name`) and the ratings given by `rating`;
// the game files and the players database use them.
extern char name[50];
extern int myrating, opprating;
extern int RealGameCnt;
extern int16_t RealSide;
extern float SearchTime;
extern FILE* ofp; // where board diagrams go: standard output or the game log
extern char SANmv[SANSIZE];

// Precomputed tables, built once by Initialize.
extern uint8_t lzArray[65536];
extern uint8_t BitCount[65536];
extern BitBoard BitPosArray[64];
extern BitBoard NotBitPosArray[64];
extern BitBoard MoveArray[8][64];
extern BitBoard Ray[64][8];
extern int16_t directions[64][64];
extern BitBoard FromToRay[64][64];
extern BitBoard RankBit[8];
extern BitBoard FileBit[8];
extern BitBoard Rook00Atak[64][256];
extern BitBoard Rook90Atak[64][256];
extern BitBoard Bishop45Atak[64][256];
extern BitBoard Bishop315Atak[64][256];
extern int r90[64], r45[64], r315[64];
extern int16_t Shift00[64], Shift90[64], Shift45[64], Shift315[64];
extern int Mask45[64], Mask315[64];

extern const int ptype[2];    // pawn move pattern of each colour
extern const int Value[8];    // piece values for exchange evaluation
extern const char notation[]; // " PNBRQK"
extern const char algbrfile[];
extern const char algbrrank[];
extern const char algbr[64][3];
