// SPDX-License-Identifier: GPL-3.0-or-later
// Bit scans and counts on the board's bitboards, and the helpers that keep the
// board record's derived fields (colour sets, rotated boards, cboard) in step.
#pragma once

#include "common.h"

// Lowest-numbered square of a non-empty bitboard (a count of leading zeros).
inline int leadz(BitBoard b) {
    if (b >> 48) return lzArray[b >> 48];
    if (b >> 32) return lzArray[(b >> 32) & 0xffff] + 16;
    if (b >> 16) return lzArray[(b >> 16) & 0xffff] + 32;
    return lzArray[b] + 48;
}

// Highest-numbered square of a non-empty bitboard.
inline int trailz(BitBoard b) {
    return leadz(b & (0 - b));
}

// Number of squares in a bitboard.
inline int nbits(BitBoard b) {
    return BitCount[b >> 48] + BitCount[(b >> 32) & 0xffff] + BitCount[(b >> 16) & 0xffff] +
           BitCount[b & 0xffff];
}

// Puts square sq into, or takes it out of, the three rotated boards.
inline void SetRotated(int sq) {
    board.occupied_r90 |= BitPosArray[r90[sq]];
    board.occupied_r45 |= BitPosArray[r45[sq]];
    board.occupied_r315 |= BitPosArray[r315[sq]];
}
inline void ClearRotated(int sq) {
    board.occupied_r90 &= NotBitPosArray[r90[sq]];
    board.occupied_r45 &= NotBitPosArray[r45[sq]];
    board.occupied_r315 &= NotBitPosArray[r315[sq]];
}

// Recomputes colour_pieces and occupied from pieces.
void UpdateFriends();
// Recomputes cboard from pieces.
void UpdateCBoard();
// Refills the three rotated boards from cboard.
void UpdateRotated();
// Whether the position is acceptable: one king each, the side not to move not
// in check, an empty en-passant square with its pawn, castling rights with king
// and rook at home.
bool ValidateBoard();
