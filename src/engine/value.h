// SPDX-License-Identifier: GPL-3.0-or-later
// Piece values and the score conventions: ints from the side to move's view,
// mate in h plies from the root is ValueMate - h.
#pragma once

namespace engine {

constexpr int ValuePawn = 100;
constexpr int ValueKnight = 325;
constexpr int ValueBishop = 325;
constexpr int ValueRook = 500;
constexpr int ValueQueen = 1000;
constexpr int ValueKing = 10000;

constexpr int ValueMate = 30000;
// Greatest ply height of the search; scores beyond ValueMate - HeightMax are mates.
constexpr int HeightMax = 256;
constexpr int ValueMateLimit = ValueMate - HeightMax;
// Tablebase wins lie in their own band just below the mates: a win found at ply
// height h scores ValueTbWin - h, a loss its negation.
constexpr int ValueTbWin = ValueMateLimit - 1;
constexpr int ValueTbLimit = ValueTbWin - 1024;

// Built by value_init(): value of each piece code (Empty and Edge 0, -1 for non-pieces).
extern int ValuePiece[256];

void value_init();
constexpr bool value_is_mate(int value) {
    return value < -ValueMateLimit || value > ValueMateLimit;
}
constexpr bool value_is_tb(int value) {
    return (value > ValueTbLimit && value <= ValueTbWin) ||
           (value < -ValueTbLimit && value >= -ValueTbWin);
}
// A mate or tablebase score relative to the node at ply height `height`, for the
// transposition table.
int value_to_trans(int value, int height);
// The inverse of value_to_trans.
int value_from_trans(int value, int height);
// Moves to mate: positive when the side to move mates, negative when it is mated, 0 otherwise.
int value_to_mate(int value);

} // namespace engine
