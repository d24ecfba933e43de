// SPDX-License-Identifier: GPL-3.0-or-later
// Piece codes of the adapter's chess model: flag bits for the kind of piece
// plus the colour in the two low bits; 16 marks the margin around the board.
#pragma once

#include "colour.h"

namespace adapter {

constexpr int PieceNone = 0;
constexpr int BlackPawnFlag = 4;
constexpr int WhitePawnFlag = 8;
constexpr int KnightFlag = 16;
constexpr int BishopFlag = 32;
constexpr int RookFlag = 64;
constexpr int QueenFlags = BishopFlag | RookFlag;
constexpr int KingFlag = 128;
// Margin squares hold the knight bit without a colour: neither empty nor of any colour.
constexpr int PieceEdge = KnightFlag;

constexpr int BlackPawn = BlackPawnFlag | Black; // 5
constexpr int WhitePawn = WhitePawnFlag | White; // 10
constexpr int BlackKnight = KnightFlag | Black;  // 17
constexpr int WhiteKnight = KnightFlag | White;  // 18
constexpr int BlackBishop = BishopFlag | Black;  // 33
constexpr int WhiteBishop = BishopFlag | White;  // 34
constexpr int BlackRook = RookFlag | Black;      // 65
constexpr int WhiteRook = RookFlag | White;      // 66
constexpr int BlackQueen = QueenFlags | Black;   // 97
constexpr int WhiteQueen = QueenFlags | White;   // 98
constexpr int BlackKing = KingFlag | Black;      // 129
constexpr int WhiteKing = KingFlag | White;      // 130

constexpr int Piece12Nb = 12;

// Codes of the twelve pieces in 12-index order (the book key's order).
extern const int PieceFrom12[Piece12Nb];
// The inverse, -1 for other codes (filled by piece_init).
extern int PieceTo12[256];
// Letter of each 12-index, lower case for Black.
extern const char PieceString[Piece12Nb + 1];

// Fills PieceTo12.
void piece_init();

constexpr int piece_colour(int piece) {
    return piece & 3;
}
constexpr int piece_type(int piece) {
    return piece & ~3;
}
constexpr bool piece_is_pawn(int piece) {
    return (piece & (BlackPawnFlag | WhitePawnFlag)) != 0;
}
constexpr bool piece_is_knight(int piece) {
    return (piece & KnightFlag) != 0;
}
constexpr bool piece_is_bishop(int piece) {
    return (piece & QueenFlags) == BishopFlag;
}
constexpr bool piece_is_rook(int piece) {
    return (piece & QueenFlags) == RookFlag;
}
constexpr bool piece_is_queen(int piece) {
    return (piece & QueenFlags) == QueenFlags;
}
constexpr bool piece_is_king(int piece) {
    return (piece & KingFlag) != 0;
}
constexpr bool piece_is_slider(int piece) {
    return (piece & QueenFlags) != 0;
}
// The pawn of that colour.
int piece_make_pawn(int colour);
// The other colour's pawn.
constexpr int piece_pawn_opp(int pawn) {
    return pawn ^ 15;
}
// A real piece of a colour (not empty, not the margin).
bool piece_is_ok(int piece);
int piece_to_12(int piece);
int piece_from_12(int index);
// Letter of the piece ("P" white pawn, "p" black pawn, ...).
int piece_to_char(int piece);
// Code of a letter of "pPnNbBrRqQkK", 0 for other characters.
int piece_from_char(int c);
// One of the upper-case letters "PNBRQK".
bool char_is_piece(int c);

} // namespace adapter
