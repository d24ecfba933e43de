// SPDX-License-Identifier: GPL-3.0-or-later
#include "util.h"

#include "atak.h"

#include <algorithm>
#include <utility>

void UpdateFriends() {
    for (int c = white; c <= black; ++c) {
        BitBoard all = 0;
        for (int p = pawn; p <= king; ++p) all |= board.pieces[c][p];
        board.colour_pieces[c] = all;
    }
    board.occupied = board.colour_pieces[white] | board.colour_pieces[black];
}

void UpdateCBoard() {
    // Cleared first, since the loops below write only occupied squares and would leave old pieces
    // behind.
    for (int sq = 0; sq < 64; ++sq) cboard[sq] = empty;
    for (int c = white; c <= black; ++c)
        for (int p = pawn; p <= king; ++p)
            for (BitBoard b = board.pieces[c][p]; b; b &= b - 1) {
                // b & (b - 1) clears the highest-numbered square; order does not matter here.
                cboard[trailz(b)] = p;
            }
}

void UpdateRotated() {
    // SetRotated only adds bits, so the three boards must start from zero.
    board.occupied_r90 = board.occupied_r45 = board.occupied_r315 = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (cboard[sq] != empty) SetRotated(sq);
}

bool ValidateBoard() {
    if (nbits(board.pieces[white][king]) != 1 || nbits(board.pieces[black][king]) != 1)
        return false;
    const int side = board.side, xside = 1 ^ side;
    if (SqAtakd(leadz(board.pieces[xside][king]), side)) return false;
    // Positions no game reaches, which the adapter and the engine refuse: a
    // pawn on an edge rank, more promoted pieces than pawns gone, more than
    // two checkers.
    if ((board.pieces[white][pawn] | board.pieces[black][pawn]) & (RankBit[0] | RankBit[7]))
        return false;
    for (int c = white; c <= black; ++c) {
        const int pawns = nbits(board.pieces[c][pawn]);
        int promoted = 0;
        for (const auto& [piece, at_start] :
             {std::pair{knight, 2}, {bishop, 2}, {rook, 2}, {queen, 1}})
            promoted += std::max(nbits(board.pieces[c][piece]) - at_start, 0);
        if (pawns > 8 || promoted > 8 - pawns) return false;
    }
    if (nbits(AttackTo(leadz(board.pieces[side][king]), xside)) > 2) return false;
    if (board.ep_square != -1) {
        const int behind = side == white ? board.ep_square - 8 : board.ep_square + 8;
        if (behind < 0 || behind > 63) return false;
        if (!(board.pieces[xside][pawn] & BitPosArray[behind])) return false;
        // The pawn passed over it, so it is empty; a piece there would be
        // "taken" en passant along with the pawn, even one of the capturer's own.
        if (board.occupied & BitPosArray[board.ep_square]) return false;
    }
    struct Home {
        int right, colour, king_sq, rook_sq;
    };
    static constexpr Home homes[] = {{WKINGCASTLE, white, E1, H1},
                                     {WQUEENCASTLE, white, E1, A1},
                                     {BKINGCASTLE, black, E8, H8},
                                     {BQUEENCASTLE, black, E8, A8}};
    for (const Home& h : homes) {
        if (!(board.castle_rights & h.right)) continue;
        if (!(board.pieces[h.colour][king] & BitPosArray[h.king_sq])) return false;
        if (!(board.pieces[h.colour][rook] & BitPosArray[h.rook_sq])) return false;
    }
    return true;
}
