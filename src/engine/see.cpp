// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation.
#include "see.h"

#include <algorithm>

#include "attack.h"
#include "move.h"
#include "piece.h"
#include "square.h"
#include "value.h"

namespace engine {

constexpr int AlistCapacity = 16;

// Order among men of one code: by file, then by rank from their own side. The
// board's piece lists keep equal pieces in the order of the game's history, and
// which of two equal pieces goes first decides what an x-ray uncovers; a fixed
// order makes the result depend on the position alone, and alike for both colours.
static int alist_key(int square, int piece) {
    return (square_file(square) << 4) | square_rank_for(square, piece_colour(piece));
}

// Keeps the list by decreasing code, the cheapest man last (taken first); among
// equal codes the lowest key is taken first.
static void alist_add(alist_t* alist, int square, const board_t* board) {
    if (alist->size >= AlistCapacity) return; // more than a side's 16 men: cannot happen
    const int piece = board->square[square];
    const int key = alist_key(square, piece);
    int pos = alist->size;
    while (pos > 0) {
        const int prev = alist->square[pos - 1];
        const int prev_piece = board->square[prev];
        if (prev_piece > piece || (prev_piece == piece && alist_key(prev, prev_piece) > key)) break;
        alist->square[pos] = prev;
        pos--;
    }
    alist->square[pos] = square;
    alist->size++;
}

static void alist_remove(alist_t* alist, int square) {
    for (int pos = 0; pos < alist->size; pos++) {
        if (alist->square[pos] == square) {
            for (int i = pos + 1; i < alist->size; i++) alist->square[i - 1] = alist->square[i];
            alist->size--;
            return;
        }
    }
}

// Every man of `colour` that attacks `to` directly.
static void alist_build(alist_t* alist, const board_t* board, int to, int colour) {
    for (const int* p = board->piece_list[colour]; *p != SquareNone; p++) {
        const int from = *p;
        const int delta = to - from;
        if (!pseudo_attack(board->square[from], delta)) continue;
        const int inc = delta_inc_all(delta);
        int sq = from + inc;
        while (sq != to && board->square[sq] == Empty) sq += inc;
        if (sq == to) alist_add(alist, from, board);
    }
    const int pawn = PawnMake[colour];
    const int behind = to - PawnMoveInc[colour];
    if (board->square[behind + 1] == pawn) alist_add(alist, behind + 1, board);
    if (board->square[behind - 1] == pawn) alist_add(alist, behind - 1, board);
}

// A slider behind the man leaving `from` towards `to` joins its own side's list.
static void alist_hidden(alists_t* alists, const board_t* board, int from, int to) {
    const int inc = delta_inc_line(to - from);
    if (inc == 0) return;
    int sq = from - inc;
    while (board->square[sq] == Empty) sq -= inc;
    const int piece = board->square[sq];
    if ((piece & inc_mask(inc)) != 0) alist_add(&alists->alist[piece_colour(piece)], sq, board);
}

// What `colour` gains by going on with the exchange on `to`, where a man worth
// `piece_value` now stands; a side may always stop.
static int see_rec(alists_t* alists, const board_t* board, int colour, int to, int piece_value) {
    alist_t* alist = &alists->alist[colour];
    if (alist->size == 0) return 0;
    const int from = alist->square[--alist->size];
    alist_hidden(alists, board, from, to);
    // Taking the king ends the exchange: the side that gave it lost everything.
    if (piece_value == ValueKing) return ValueKing;
    int gain = piece_value;
    int next = ValuePiece[board->square[from]];
    if (next == ValuePawn && SquareIsPromote[to]) {
        gain += ValueQueen - ValuePawn;
        next = ValueQueen;
    }
    return std::max(0, gain - see_rec(alists, board, colour_opp(colour), to, next));
}

int see_move(int move, const board_t* board) {
    const int to = move_to(move);
    const int from = move_from(move);
    const int piece = board->square[from];
    const int att = piece_colour(piece);
    const int def = colour_opp(att);

    const int piece_value =
        move_is_promote(move) ? ValuePiece[move_promote(move)] : ValuePiece[piece];

    alists_t alists;
    alists.alist[White].size = 0;
    alists.alist[Black].size = 0;
    alist_hidden(&alists, board, from, to);

    int value = ValuePiece[board->square[to]];
    if (move_is_promote(move)) value += ValuePiece[move_promote(move)] - ValuePawn;
    if (move_is_en_passant(move)) {
        value += ValuePawn;
        alist_hidden(&alists, board, to ^ 16, to); // a rook behind the taken pawn joins in
    }

    alist_build(&alists.alist[def], board, to, def);
    if (alists.alist[def].size == 0) return value;
    alist_build(&alists.alist[att], board, to, att);
    alist_remove(&alists.alist[att], from);

    return value - see_rec(&alists, board, def, to, piece_value);
}

} // namespace engine
