// SPDX-License-Identifier: GPL-3.0-or-later
// Attack tables and the attack, check and pin tests of the adapter's model.
#pragma once

#include <cstdint>

#include "board.h"

namespace adapter {

// Both indexed by (target - source + 128).
extern int8_t DeltaInc[256];   // step along a bishop/rook line towards the target, or 0
extern uint8_t DeltaMask[256]; // piece bits that can attack across that difference

// Step tables, each ended by 0.
extern const int KnightInc[9];
extern const int BishopInc[5];
extern const int RookInc[5];
extern const int QueenInc[9];
extern const int KingInc[9];

// Fills DeltaInc and DeltaMask.
void attack_init();
int delta_inc(int from, int to);
int delta_mask(int from, int to);

// Some piece of colour attacks the square.
bool is_attacked(const board_t* board, int square, int colour);
// The king of colour is attacked by the other colour.
bool is_in_check(const board_t* board, int colour);
// A piece of that code on from attacks to on this board.
bool piece_attack(const board_t* board, int piece, int from, int to);
// Moving the piece of colour on from to to would expose its king along a line.
bool is_pinned(const board_t* board, int from, int to, int colour);

} // namespace adapter
