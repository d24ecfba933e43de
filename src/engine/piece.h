// SPDX-License-Identifier: GPL-3.0-or-later
// Colours and piece codes of the engine's board: each code is a set of flags,
// so colour, pawn-ness and sliding directions are single bit tests.
#pragma once

namespace engine {

// Colours; the colour flag of colour c is 1 << c.
constexpr int White = 0;
constexpr int Black = 1;
constexpr int ColourNb = 2;

constexpr int WhiteFlag = 1 << White;
constexpr int BlackFlag = 1 << Black;

constexpr int WhitePawnFlag = 1 << 2;
constexpr int BlackPawnFlag = 1 << 3;
constexpr int PawnFlags = WhitePawnFlag | BlackPawnFlag;
constexpr int KnightFlag = 1 << 4;
constexpr int BishopFlag = 1 << 5;
constexpr int RookFlag = 1 << 6;
constexpr int QueenFlags = BishopFlag | RookFlag;
constexpr int KingFlag = 1 << 7;

// Piece codes. Edge is the knight flag alone: no colour, yet not empty.
constexpr int Empty = 0;
constexpr int Edge = KnightFlag;

constexpr int WhitePawn = WhiteFlag | WhitePawnFlag;
constexpr int BlackPawn = BlackFlag | BlackPawnFlag;
constexpr int WhiteKnight = WhiteFlag | KnightFlag;
constexpr int BlackKnight = BlackFlag | KnightFlag;
constexpr int WhiteBishop = WhiteFlag | BishopFlag;
constexpr int BlackBishop = BlackFlag | BishopFlag;
constexpr int WhiteRook = WhiteFlag | RookFlag;
constexpr int BlackRook = BlackFlag | RookFlag;
constexpr int WhiteQueen = WhiteFlag | QueenFlags;
constexpr int BlackQueen = BlackFlag | QueenFlags;
constexpr int WhiteKing = WhiteFlag | KingFlag;
constexpr int BlackKing = BlackFlag | KingFlag;

// Colourless promotion pieces (knight, bishop, rook, queen).
constexpr int Knight64 = KnightFlag;
constexpr int Bishop64 = BishopFlag;
constexpr int Rook64 = RookFlag;
constexpr int Queen64 = QueenFlags;

// Piece types, the order used by the 12-index (piece12 = 2 * type + colour).
constexpr int PawnType = 0;
constexpr int KnightType = 1;
constexpr int BishopType = 2;
constexpr int RookType = 3;
constexpr int QueenType = 4;
constexpr int KingType = 5;
constexpr int PieceNb = 12;

// 12-index order: P p N n B b R r Q q K k.
constexpr int WhitePawn12 = 0;
constexpr int BlackPawn12 = 1;
constexpr int WhiteKnight12 = 2;
constexpr int BlackKnight12 = 3;
constexpr int WhiteBishop12 = 4;
constexpr int BlackBishop12 = 5;
constexpr int WhiteRook12 = 6;
constexpr int BlackRook12 = 7;
constexpr int WhiteQueen12 = 8;
constexpr int BlackQueen12 = 9;
constexpr int WhiteKing12 = 10;
constexpr int BlackKing12 = 11;

constexpr int PieceFrom12[PieceNb] = {WhitePawn,   BlackPawn,   WhiteKnight, BlackKnight,
                                      WhiteBishop, BlackBishop, WhiteRook,   BlackRook,
                                      WhiteQueen,  BlackQueen,  WhiteKing,   BlackKing};
constexpr char PieceString[PieceNb + 1] = "PpNnBbRrQqKk";

constexpr int PawnMake[ColourNb] = {WhitePawn, BlackPawn};
constexpr int PawnMoveInc[ColourNb] = {16, -16};
constexpr int PromotePiece[4] = {Knight64, Bishop64, Rook64, Queen64};

// Step tables, each ended by 0.
constexpr int KnightInc[8 + 1] = {-33, -31, -18, -14, +14, +18, +31, +33, 0};
constexpr int BishopInc[4 + 1] = {-17, -15, +15, +17, 0};
constexpr int RookInc[4 + 1] = {-16, -1, +1, +16, 0};
constexpr int QueenInc[8 + 1] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};
constexpr int KingInc[8 + 1] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};

// Built by piece_init(): -1 (or null) for codes that are no piece.
extern int PieceTo12[256];
extern int PieceOrder[256];
extern const int* PieceInc[256];

constexpr int colour_opp(int colour) {
    return colour ^ 1;
}
constexpr int colour_flag(int colour) {
    return 1 << colour;
}
constexpr bool colour_is_ok(int colour) {
    return colour == White || colour == Black;
}

// Piece tests on codes; none is true for Empty, and the colour tests are false for Edge.
constexpr bool piece_is_white(int piece) {
    return (piece & WhiteFlag) != 0;
}
constexpr bool piece_is_black(int piece) {
    return (piece & BlackFlag) != 0;
}
constexpr bool colour_is(int piece, int colour) {
    return (piece & colour_flag(colour)) != 0;
}
constexpr int piece_colour(int piece) {
    return (piece & 3) - 1;
} // for real pieces only
constexpr bool piece_is_pawn(int piece) {
    return (piece & PawnFlags) != 0;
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
// The other colour's pawn (5 <-> 10).
constexpr int pawn_opp(int pawn) {
    return pawn ^ 15;
}

// Fills PieceTo12, PieceOrder and PieceInc; once at engine start.
void piece_init();
// A known piece code (Empty and Edge are not).
bool piece_is_ok(int piece);
// Letter of a piece code ("PpNnBbRrQqKk").
int piece_to_char(int piece);
// Code of a piece letter, 0 for any other character.
int piece_from_char(int c);

} // namespace engine
