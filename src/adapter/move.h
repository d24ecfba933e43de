// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's 16-bit move: destination and origin as 0..63 indices plus a
// promotion code; castling is the king taking its own rook. Coordinate text.
#pragma once

#include <cstdint>

#include "board.h"

namespace adapter {

// Storage type of a move; 0 is no move. Functions pass moves as int.
using move_t = uint16_t;

constexpr int MoveNone = 0;

// Promotion codes of bits 12-14.
constexpr int PromoteNone = 0;
constexpr int PromoteKnight = 1;
constexpr int PromoteBishop = 2;
constexpr int PromoteRook = 3;
constexpr int PromoteQueen = 4;

// Piece bits of each promotion code.
extern const int PromotePiece[5];

// The move from two board squares, with an optional promotion code.
int move_make(int from, int to, int promote = PromoteNone);
int move_from(int move);
int move_to(int move);
bool move_is_promote(int move);
// Promotion code (0..4) of the move.
int move_promote_code(int move);
// Piece bits of the promotion piece without colour, or 0.
int move_promote_hack(int move);
// The promotion piece with the colour of the side to move, or 0.
int move_promote(int move, const board_t* board);
// Piece on the origin.
int move_piece(int move, const board_t* board);
// The destination holds a piece of the side to move.
bool move_is_castle(int move, const board_t* board);
// En passant, or an occupied destination (test castling first).
bool move_is_capture(int move, const board_t* board);
bool move_is_en_passant(int move, const board_t* board);
bool move_is_check(int move, const board_t* board);
bool move_is_mate(int move, const board_t* board);

// "e2e4", "e7e8q"; standard castling as the king's move unless Chess960. False if size < 6.
bool move_to_can(int move, const board_t* board, char text[], int size);
// The move written in coordinate text, or 0 (legality still to be tested).
int move_from_can(const char text[], const board_t* board);

} // namespace adapter
