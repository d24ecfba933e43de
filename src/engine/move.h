// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's 16-bit move: destination (bits 0-5) and origin (bits 6-11) as
// square64, promotion piece (12-13) and kind (14-15); and its coordinate text.
#pragma once

#include "board.h"
#include "square.h"

namespace engine {

constexpr int MoveNone = 0;
constexpr int MoveNull = 11; // a1 to d2: no piece can play it

constexpr int MoveNormal = 0 << 14;
constexpr int MoveCastle = 1 << 14;
constexpr int MovePromote = 2 << 14;
constexpr int MoveEnPassant = 3 << 14;
constexpr int MoveFlags = 3 << 14;

constexpr int MovePromoteKnight = MovePromote | (0 << 12);
constexpr int MovePromoteBishop = MovePromote | (1 << 12);
constexpr int MovePromoteRook = MovePromote | (2 << 12);
constexpr int MovePromoteQueen = MovePromote | (3 << 12);

// Moves from and to cells of the board.
inline int move_make(int from, int to) {
    return (SquareTo64[from] << 6) | SquareTo64[to];
}
inline int move_make_flags(int from, int to, int flags) {
    return (SquareTo64[from] << 6) | SquareTo64[to] | flags;
}
constexpr int move_from(int move) {
    return SquareFrom64[(move >> 6) & 63];
}
constexpr int move_to(int move) {
    return SquareFrom64[move & 63];
}
constexpr int move_from_to(int move) {
    return move & 0xFFF;
}
constexpr int move_flags(int move) {
    return move & MoveFlags;
}

constexpr bool move_is_ok(int move) {
    return move > 0 && move <= 0xFFFF && move != MoveNull;
}
constexpr bool move_is_normal(int move) {
    return (move & MoveFlags) == MoveNormal;
}
constexpr bool move_is_castle(int move) {
    return (move & MoveFlags) == MoveCastle;
}
constexpr bool move_is_promote(int move) {
    return (move & MoveFlags) == MovePromote;
}
constexpr bool move_is_en_passant(int move) {
    return (move & MoveFlags) == MoveEnPassant;
}
constexpr bool move_is_under_promote(int move) {
    return (move & (MoveFlags | (3 << 12))) != MovePromoteQueen && move_is_promote(move);
}

// The piece a promotion creates, coloured by the rank it lands on.
int move_promote(int move);
// Promotions, en-passant captures and moves onto an occupied cell.
bool move_is_tactical(int move, const board_t* board);
// Code of the piece the move takes (Empty if none).
int move_capture(int move, const board_t* board);
// Tie-break key for sorting: origin, destination, promotion piece.
constexpr int move_order(int move) {
    return ((move & 0xFFF) << 2) | ((move >> 12) & 3);
}

// "e2e4", "e7e8q", or "null"; false if size <= 5.
bool move_to_string(int move, char out[], int size);
// Reads coordinate text; the kind comes from the board. MoveNone if unreadable;
// legality is not checked.
int move_from_string(const char text[], const board_t* board);

} // namespace engine
