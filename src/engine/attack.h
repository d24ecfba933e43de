// SPDX-License-Identifier: GPL-3.0-or-later
// Attack knowledge from tables indexed by the difference of two cells: attacked
// cells, empty lines, pins, the check summary and king-zone attacks.
#pragma once

#include "board.h"
#include "piece.h"
#include "vector.h"

namespace engine {

// By difference + DeltaOffset: king step of a line difference (and the jump itself for
// DeltaIncAll).
extern int DeltaIncLine[DeltaNb];
extern int DeltaIncAll[DeltaNb];
// By difference + DeltaOffset: piece flags that could attack across it on an empty board.
extern int DeltaMask[DeltaNb];
// By step + IncOffset: BishopFlag or RookFlag of a sliding step.
constexpr int IncOffset = 17;
extern int IncMask[2 * IncOffset + 1];

// King zone: PieceCode 0 knight, 1 bishop, 2 rook, 3 queen (-1 others); for each and
// difference king - from + DeltaOffset, the displacements into the king's zone, at most one
// per direction (eight for a queen), ended by 0. All are kept: keeping only two dropped
// attacks near the board's edges, and did so for one colour more than the other.
constexpr int PieceDeltaMax = 8;
extern int PieceCode[256];
extern int PieceDeltaSize[4][DeltaNb];
extern int PieceDeltaDelta[4][DeltaNb][PieceDeltaMax + 1];

// Check summary of the side to move.
struct attack_t {
    int count;             // checkers, 0..2
    int checker_square[3]; // ended by 0
    int checker_inc[3];    // step from the king towards a sliding checker, 0 otherwise; ended by 0
};

void attack_init();

inline int delta_inc_line(int delta) {
    return DeltaIncLine[DeltaOffset + delta];
}
inline int delta_inc_all(int delta) {
    return DeltaIncAll[DeltaOffset + delta];
}
inline int delta_mask(int delta) {
    return DeltaMask[DeltaOffset + delta];
}
inline int inc_mask(int inc) {
    return IncMask[IncOffset + inc];
}
// Could `piece` attack across `delta` on an empty board.
inline bool pseudo_attack(int piece, int delta) {
    return (piece & delta_mask(delta)) != 0;
}

// A piece of `colour` attacks the cell (whatever stands on it).
bool is_attacked(const board_t* board, int square, int colour);
// Every cell strictly between the two is empty (they must share a line or be a knight jump apart).
bool line_is_empty(const board_t* board, int from, int to);
// The piece on `square` alone shields the king of `colour` from an enemy slider.
bool is_pinned(const board_t* board, int square, int colour);
// The check summary of the side to move.
void attack_set(attack_t* attack, const board_t* board);
inline bool attack_is_check(const attack_t* attack) {
    return attack->count != 0;
}
// The piece on `from` attacks a cell next to `king`.
bool piece_attack_king(const board_t* board, int piece, int from, int king);

} // namespace engine
