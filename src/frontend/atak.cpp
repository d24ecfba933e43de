// SPDX-License-Identifier: GPL-3.0-or-later
#include "atak.h"

#include "util.h"

// Whether the slider on from sees sq: nothing stands between them.
static bool LineClear(int sq, int from) {
    // The square from is masked out, as the slider standing there would block its own line.
    // Callers pick from out of MoveArray around sq, so both squares share a line.
    return !(FromToRay[sq][from] & NotBitPosArray[from] & board.occupied);
}

bool SqAtakd(int sq, int side) {
    const BitBoard* p = board.pieces[side];
    if (p[knight] & MoveArray[knight][sq]) return true;
    if (p[king] & MoveArray[king][sq]) return true;
    // Pawn captures have a direction, so the other colour's pattern is laid on sq: white pawns
    // attacking e4 stand on d3 and f3, where a black pawn on e4 would capture.
    if (p[pawn] & MoveArray[ptype[1 ^ side]][sq]) return true;
    for (BitBoard b = (p[bishop] | p[queen]) & MoveArray[bishop][sq]; b;) {
        const int t = leadz(b);
        b &= NotBitPosArray[t];
        if (LineClear(sq, t)) return true;
    }
    for (BitBoard b = (p[rook] | p[queen]) & MoveArray[rook][sq]; b;) {
        const int t = leadz(b);
        b &= NotBitPosArray[t];
        if (LineClear(sq, t)) return true;
    }
    return false;
}

BitBoard AttackTo(int sq, int side) {
    const BitBoard* p = board.pieces[side];
    BitBoard found = (p[knight] & MoveArray[knight][sq]) | (p[king] & MoveArray[king][sq]) |
                     (p[pawn] & MoveArray[ptype[1 ^ side]][sq]);
    for (BitBoard b = (p[bishop] | p[queen]) & MoveArray[bishop][sq]; b;) {
        const int t = leadz(b);
        b &= NotBitPosArray[t];
        // A slider standing behind another piece is left out, even if both attack along the same
        // line.
        if (LineClear(sq, t)) found |= BitPosArray[t];
    }
    for (BitBoard b = (p[rook] | p[queen]) & MoveArray[rook][sq]; b;) {
        const int t = leadz(b);
        b &= NotBitPosArray[t];
        if (LineClear(sq, t)) found |= BitPosArray[t];
    }
    return found;
}

int PinnedOnKing(int sq, int side) {
    const int ksq = board.king_square[side];
    const int d = directions[ksq][sq];
    if (d == -1) return 0;
    if (FromToRay[ksq][sq] & NotBitPosArray[sq] & board.occupied) return 0;
    const BitBoard beyond = Ray[ksq][d] & ~FromToRay[ksq][sq] & board.occupied;
    if (!beyond) return 0;
    // The piece nearest to sq counts: the lowest square number when the line runs upwards, else
    // the highest. With the king on e1, sq e2 and pieces on e5 and e8, leadz gives e5.
    const int t = ksq < sq ? leadz(beyond) : trailz(beyond);
    if (!(board.colour_pieces[1 ^ side] & BitPosArray[t])) return 0;
    const int piece = cboard[t];
    if (d < 4) return piece == bishop || piece == queen;
    return piece == rook || piece == queen;
}
