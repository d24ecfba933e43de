// SPDX-License-Identifier: GPL-3.0-or-later
// Attack questions on the board: sliding attacks through the rotated boards,
// whether a square is attacked, which pieces attack it, whether a piece is pinned.
#pragma once

#include "common.h"

inline BitBoard RookAttack(int sq) {
    return Rook00Atak[sq][(board.occupied >> Shift00[sq]) & 0xff] |
           Rook90Atak[sq][(board.occupied_r90 >> Shift90[sq]) & 0xff];
}

inline BitBoard BishopAttack(int sq) {
    return Bishop45Atak[sq][(board.occupied_r45 >> Shift45[sq]) & Mask45[sq]] |
           Bishop315Atak[sq][(board.occupied_r315 >> Shift315[sq]) & Mask315[sq]];
}

inline BitBoard QueenAttack(int sq) {
    return RookAttack(sq) | BishopAttack(sq);
}

// Whether any piece of colour side attacks sq.
bool SqAtakd(int sq, int side);
// The pieces of colour side that attack sq.
BitBoard AttackTo(int sq, int side);
// 1 when the piece on sq, of colour side, may not leave its line to its king.
int PinnedOnKing(int sq, int side);
