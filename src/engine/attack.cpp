// SPDX-License-Identifier: GPL-3.0-or-later
// Attack tables by cell difference, and the attack, pin and check questions built on them.
#include "attack.h"

#include <initializer_list>

#include "square.h"

namespace engine {

// Start-up fills tables indexed by the difference of two cells, and the board questions below then
// read them. A question first asks the tables whether a piece could attack across a difference on
// an empty board, then walks the real board step by step to look for blockers. The tables are
// shared globals with no board state in them, so attack_init() has to run once before the other
// functions here are called. Walks need no bounds test because the cells around the board hold
// Edge, which is not Empty and stops them.
int DeltaIncLine[DeltaNb];
int DeltaIncAll[DeltaNb];
int DeltaMask[DeltaNb];
int IncMask[2 * IncOffset + 1];

int PieceCode[256];
int PieceDeltaSize[4][DeltaNb];
int PieceDeltaDelta[4][DeltaNb][PieceDeltaMax + 1];

namespace {

constexpr int KnightCode = 0, BishopCode = 1, RookCode = 2, QueenCode = 3;

// The same difference comes up for many king and piece pairs, so a displacement already listed is
// skipped.
void add_delta(int code, int delta, int v) {
    int& size = PieceDeltaSize[code][DeltaOffset + delta];
    int* list = PieceDeltaDelta[code][DeltaOffset + delta];
    for (int i = 0; i < size; ++i)
        if (list[i] == v) return;
    // At most PieceDeltaMax entries are stored, which leaves the extra last slot at 0 as the end
    // mark.
    if (size < PieceDeltaMax) list[size++] = v;
}

// Records, for each direction, only the first cell next to the king. Farther zone cells in that
// direction are reached through it, so it alone settles whether the direction attacks the zone.
// With the king two ranks above a rook (difference 32), the upward walk stops at once and stores
// 16.
void add_slider_deltas(int code, const int inc[], int king, int from) {
    for (const int* p = inc; *p != 0; ++p) {
        for (int to = from + *p; square_is_ok(to); to += *p) {
            if (distance(to, king) == 1) {
                add_delta(code, king - from, to - from);
                break;
            }
        }
    }
}

} // namespace

void attack_init() {
    for (int i = 0; i < DeltaNb; ++i) DeltaIncLine[i] = DeltaIncAll[i] = DeltaMask[i] = 0;
    for (int& m : IncMask) m = 0;

    // Differences run from attacker to target, so a white pawn attacks across +15 and +17 and a
    // black one across the negatives.
    DeltaMask[DeltaOffset + 15] |= WhitePawnFlag;
    DeltaMask[DeltaOffset + 17] |= WhitePawnFlag;
    DeltaMask[DeltaOffset - 15] |= BlackPawnFlag;
    DeltaMask[DeltaOffset - 17] |= BlackPawnFlag;
    for (const int* p = KnightInc; *p != 0; ++p) {
        // The step of a knight difference is the whole jump, so a walk lands on the target at once
        // and meets no blocker.
        DeltaIncAll[DeltaOffset + *p] = *p;
        DeltaMask[DeltaOffset + *p] |= KnightFlag;
    }
    for (const int* p = BishopInc; *p != 0; ++p) {
        IncMask[IncOffset + *p] |= BishopFlag;
        // Seven steps are the longest line on an eight by eight board.
        for (int n = 1; n <= 7; ++n) {
            DeltaIncLine[DeltaOffset + n * *p] = *p;
            DeltaIncAll[DeltaOffset + n * *p] = *p;
            DeltaMask[DeltaOffset + n * *p] |= BishopFlag;
        }
    }
    for (const int* p = RookInc; *p != 0; ++p) {
        IncMask[IncOffset + *p] |= RookFlag;
        for (int n = 1; n <= 7; ++n) {
            DeltaIncLine[DeltaOffset + n * *p] = *p;
            DeltaIncAll[DeltaOffset + n * *p] = *p;
            DeltaMask[DeltaOffset + n * *p] |= RookFlag;
        }
    }
    for (const int* p = KingInc; *p != 0; ++p) DeltaMask[DeltaOffset + *p] |= KingFlag;

    // Pawns and kings keep -1, which is no valid row of the zone tables, so piece_attack_king()
    // must not be given them.
    for (int& c : PieceCode) c = -1;
    for (int colour = White; colour <= Black; ++colour) {
        PieceCode[KnightFlag | colour_flag(colour)] = KnightCode;
        PieceCode[BishopFlag | colour_flag(colour)] = BishopCode;
        PieceCode[RookFlag | colour_flag(colour)] = RookCode;
        PieceCode[QueenFlags | colour_flag(colour)] = QueenCode;
    }
    for (int code = 0; code < 4; ++code)
        for (int i = 0; i < DeltaNb; ++i) {
            PieceDeltaSize[code][i] = 0;
            for (int& v : PieceDeltaDelta[code][i]) v = 0;
        }

    // Lists depend on the difference alone, so they gather displacements from every placement.
    // Some leave the board from a given cell, and piece_attack_king() therefore tests each target
    // again.
    for (int king64 = 0; king64 < 64; ++king64) {
        const int king = SquareFrom64[king64];
        for (int from64 = 0; from64 < 64; ++from64) {
            const int from = SquareFrom64[from64];
            for (const int* p = KnightInc; *p != 0; ++p) {
                const int to = from + *p;
                if (square_is_ok(to) && distance(to, king) == 1)
                    add_delta(KnightCode, king - from, *p);
            }
            add_slider_deltas(BishopCode, BishopInc, king, from);
            add_slider_deltas(RookCode, RookInc, king, from);
            add_slider_deltas(QueenCode, QueenInc, king, from);
        }
    }
    // Lists are ended by 0: entries past the size were cleared above.
}

bool is_attacked(const board_t* board, int square, int colour) {
    const int inc = PawnMoveInc[colour];
    const int pawn = PawnMake[colour];
    // Pawns are not in piece_list, so the two cells from which one could capture onto the square
    // are looked at directly.
    if (board->square[square - (inc - 1)] == pawn) return true;
    if (board->square[square - (inc + 1)] == pawn) return true;

    for (const int* p = board->piece_list[colour]; *p != 0; ++p) {
        const int from = *p;
        const int piece = board->square[from];
        const int delta = square - from;
        if (pseudo_attack(piece, delta)) {
            const int step = delta_inc_all(delta);
            // The walk ends on the square or on the first occupied cell before it; knights and
            // kings arrive with the first step.
            int sq = from + step;
            while (sq != square && board->square[sq] == Empty) sq += step;
            if (sq == square) return true;
        }
    }
    return false;
}

// Adjacent cells and knight jumps give true without a look at the board. Cells that share no line
// have step 0, and the walk would never reach its end.
bool line_is_empty(const board_t* board, int from, int to) {
    const int step = delta_inc_all(to - from);
    for (int sq = from + step; sq != to; sq += step)
        if (board->square[sq] != Empty) return false;
    return true;
}

bool is_pinned(const board_t* board, int square, int colour) {
    const int king = king_square(board, colour);
    // The line table is used here, not the one with knight jumps, since a pin needs a line.
    const int step = delta_inc_line(king - square);
    if (step == 0) return false;
    int sq = square + step;
    while (board->square[sq] == Empty) sq += step;
    if (sq != king) return false;
    // From the king's side the walk now turns the other way; the first piece met must be an enemy
    // that slides along this very step.
    sq = square - step;
    while (board->square[sq] == Empty) sq -= step;
    const int piece = board->square[sq];
    return colour_is(piece, colour_opp(colour)) && (piece & inc_mask(step)) != 0;
}

void attack_set(attack_t* attack, const board_t* board) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    int n = 0;

    const int pawn = PawnMake[opp];
    const int inc = PawnMoveInc[opp];
    // Pawn checks carry step 0, as there is no line to block.
    for (int side : {+1, -1}) {
        const int from = king - inc + side;
        if (board->square[from] == pawn) {
            attack->checker_square[n] = from;
            attack->checker_inc[n] = 0;
            ++n;
        }
    }

    for (const int* p = board->piece_list[opp]; *p != 0; ++p) {
        const int from = *p;
        const int piece = board->square[from];
        const int delta = king - from;
        if (!pseudo_attack(piece, delta)) continue;
        int inc_to_king = 0;
        if (piece_is_slider(piece)) {
            inc_to_king = delta_inc_line(delta);
            int sq = from + inc_to_king;
            while (board->square[sq] == Empty) sq += inc_to_king;
            if (sq != king) continue;
        }
        // More than two checkers cannot arise from a legal position; the set-up refuses it.
        if (n < 2) {
            attack->checker_square[n] = from;
            // The sign is turned to point away from the king: a rook three ranks above has
            // difference -48 and step -16, and 16 is stored.
            attack->checker_inc[n] = -inc_to_king;
        }
        ++n;
    }
    // The cap keeps the end marks inside the three-element arrays.
    attack->count = n < 2 ? n : 2;
    attack->checker_square[attack->count] = 0;
    attack->checker_inc[attack->count] = 0;
}

// The target cell itself may be occupied by either side; only the cells before it must be empty.
bool piece_attack_king(const board_t* board, int piece, int from, int king) {
    const int code = PieceCode[piece];
    const int* list = PieceDeltaDelta[code][DeltaOffset + king - from];
    if (code == KnightCode) {
        for (; *list != 0; ++list)
            if (square_is_ok(from + *list)) return true;
        return false;
    }
    for (; *list != 0; ++list) {
        const int target = from + *list;
        if (!square_is_ok(target)) continue;
        const int step = delta_inc_line(*list);
        int sq = from + step;
        while (sq != target && board->square[sq] == Empty) sq += step;
        if (sq == target) return true;
    }
    return false;
}

} // namespace engine
