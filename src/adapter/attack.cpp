// SPDX-License-Identifier: GPL-3.0-or-later
// Attack tables and tests of the adapter's model.
#include "attack.h"

namespace adapter {

// Decides from the difference of two square numbers whether a piece attacks a square, and walks
// the board only for sliders. attack_init must fill both tables first: while they are zero,
// piece_attack finds no attack. is_attacked tries piece_attack for the pieces in a colour's list,
// is_in_check aims that at the king's square, and is_pinned walks the king's line itself.
int8_t DeltaInc[256];
uint8_t DeltaMask[256];

const int KnightInc[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
const int BishopInc[5] = {-17, -15, 15, 17, 0};
const int RookInc[5] = {-16, -1, 1, 16, 0};
const int QueenInc[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
const int KingInc[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

void attack_init() {
    for (int i = 0; i < 256; ++i) {
        DeltaInc[i] = 0;
        DeltaMask[i] = 0;
    }
    DeltaMask[128 - 17] |= BlackPawnFlag;
    DeltaMask[128 - 15] |= BlackPawnFlag;
    DeltaMask[128 + 15] |= WhitePawnFlag;
    DeltaMask[128 + 17] |= WhitePawnFlag;
    for (int i = 0; KnightInc[i] != 0; ++i) DeltaMask[128 + KnightInc[i]] |= KnightFlag;
    for (int i = 0; KingInc[i] != 0; ++i) DeltaMask[128 + KingInc[i]] |= KingFlag;
    for (int i = 0; BishopInc[i] != 0; ++i) {
        int inc = BishopInc[i];
        // Seven steps cross the whole board, so the largest difference is 7 * 17 = 119 and the
        // index stays within 9 to 247.
        for (int n = 1; n <= 7; ++n) {
            DeltaInc[128 + inc * n] = static_cast<int8_t>(inc);
            DeltaMask[128 + inc * n] |= BishopFlag;
        }
    }
    for (int i = 0; RookInc[i] != 0; ++i) {
        int inc = RookInc[i];
        for (int n = 1; n <= 7; ++n) {
            DeltaInc[128 + inc * n] = static_cast<int8_t>(inc);
            DeltaMask[128 + inc * n] |= RookFlag;
        }
    }
}

int delta_inc(int from, int to) {
    return DeltaInc[to - from + 128];
}
int delta_mask(int from, int to) {
    return DeltaMask[to - from + 128];
}

bool piece_attack(const board_t* board, int piece, int from, int to) {
    int delta = to - from;
    if (delta <= -128 || delta >= 128) return false;
    if ((piece & DeltaMask[delta + 128]) == 0) return false;
    if (!piece_is_slider(piece)) return true;
    int inc = DeltaInc[delta + 128];
    // For a bishop with to - from = 51, inc is 17, so from + 17 and from + 34 must be empty. The
    // piece on to is not examined.
    for (int sq = from + inc; sq != to; sq += inc) {
        if (board->piece_at[sq] != PieceNone) return false;
    }
    return true;
}

bool is_attacked(const board_t* board, int square, int colour) {
    for (const uint8_t* p = board->piece_list[colour]; *p != 0; ++p) {
        int from = *p;
        if (piece_attack(board, board->piece_at[from], from, square)) return true;
    }
    return false;
}

bool is_in_check(const board_t* board, int colour) {
    int king = king_pos(board, colour);
    return king != 0 && is_attacked(board, king, colour_opp(colour));
}

bool is_pinned(const board_t* board, int from, int to, int colour) {
    int king = king_pos(board, colour);
    if (king == 0) return false;
    int delta = king - from;
    if (delta <= -128 || delta >= 128) return false;
    int inc = DeltaInc[delta + 128];
    if (inc == 0) return false;
    int sq = from + inc;
    while (board->piece_at[sq] == PieceNone) sq += inc;
    if (sq != king) return false;
    // Walks away from the king behind the piece; the margin's PieceEdge is not PieceNone, so it
    // ends the walk at the board's rim.
    sq = from - inc;
    while (board->piece_at[sq] == PieceNone) sq -= inc;
    int piece = board->piece_at[sq];
    if (!square_is_ok(sq) || (piece & DeltaMask[king - sq + 128]) == 0 ||
        !colour_equal(piece, colour_opp(colour))) {
        return false;
    }
    // A slider's mask bit covers any distance; a pawn, knight or king there is no pin.
    if (!piece_is_slider(piece)) return false;
    // The king stays covered while to lies on the same line and side: with king - from = 32, a
    // move to from + 16 keeps inc 16, so it is no pin.
    return DeltaInc[king - to + 128] != inc;
}

} // namespace adapter
