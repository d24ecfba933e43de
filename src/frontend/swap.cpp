// SPDX-License-Identifier: GPL-3.0-or-later
#include "swap.h"

#include "atak.h"
#include "util.h"

#include <algorithm>

// Values a run of captures on one square without changing the board: SwapOff lets each side take
// with its cheapest piece in turn, then folds the gains back. When a piece that can hide a slider
// leaves its square, AddXrayPiece adds the slider uncovered behind it to its colour's attackers.
// Directions below 4 are diagonals, the others ranks and files, which decides between bishop and
// rook.
void AddXrayPiece(int target, int sq, int side, BitBoard* same, BitBoard* other) {
    const int d = directions[target][sq];
    if (d == -1) return;
    const BitBoard beyond = Ray[sq][d] & board.occupied;
    if (!beyond) return;
    const int t = target < sq ? leadz(beyond) : trailz(beyond);
    const int piece = cboard[t];
    if (piece == queen || (piece == rook && d > 3) || (piece == bishop && d < 4)) {
        if (board.colour_pieces[side] & BitPosArray[t])
            *same |= BitPosArray[t];
        else
            *other |= BitPosArray[t];
    }
}

static bool HasXray(int piece) {
    return piece != knight && piece != king;
}

int SwapOff(int move) {
    const int from = FromSq(move), to = ToSq(move);
    const int side = (board.colour_pieces[white] & BitPosArray[from]) ? white : black;
    const int xside = 1 ^ side;
    BitBoard attackers[2];
    // The mover makes the first capture, so it must not capture again.
    attackers[side] = AttackTo(to, side) & NotBitPosArray[from];
    attackers[xside] = AttackTo(to, xside);
    const int piece = cboard[from];
    if (HasXray(piece)) AddXrayPiece(to, from, side, &attackers[side], &attackers[xside]);

    // At most 32 pieces can take part, plus the first gain.
    int gain[40];
    int on_square; // value of the piece now standing on the destination
    if (const int promo = PromotePiece(move)) {
        gain[0] = Value[promo] - Value[pawn];
        on_square = Value[promo];
    } else {
        gain[0] = (move & ENPASSANT) ? Value[pawn] : Value[cboard[to]];
        on_square = Value[piece];
    }
    int n = 1;
    for (int c = xside; attackers[c] && n < 40; c ^= 1) {
        int capturer = pawn, sq = -1;
        for (; capturer <= king; ++capturer)
            if (const BitBoard b = attackers[c] & board.pieces[c][capturer]) {
                sq = leadz(b);
                break;
            }
        if (sq == -1) break;
        attackers[c] &= NotBitPosArray[sq];
        if (HasXray(capturer)) AddXrayPiece(to, sq, side, &attackers[side], &attackers[xside]);
        // Running balance from the mover's view: the other side's captures subtract, the mover's
        // add.
        gain[n] = c == xside ? gain[n - 1] - on_square : gain[n - 1] + on_square;
        on_square = Value[capturer];
        ++n;
    }
    // Either side may stop capturing, so odd entries take the minimum and even ones the maximum.
    // With values 100 and 300, a knight taking a guarded pawn gives 100, then 100 - 300 = -200,
    // and the result is -200.
    for (int i = n - 1; i > 0; --i)
        gain[i - 1] = (i & 1) ? std::min(gain[i - 1], gain[i]) : std::max(gain[i - 1], gain[i]);
    return gain[0];
}
