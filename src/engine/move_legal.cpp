// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legality of moves from outside the generators, and the legality filter.
#include "move_legal.h"

#include "attack.h"
#include "list.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"

namespace engine {

namespace {

// Steps 2 to 4 of the pseudo-legality test, for normal moves.
bool normal_is_pseudo(int move, const board_t* board, bool quiet) {
    const int me = board->turn;
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->square[from];
    // Empty has no colour bit, so an empty from cell fails here too.
    if (!colour_is(piece, me)) return false;
    const int target = board->square[to];
    if (colour_is(target, me)) return false;
    if (quiet && target != Empty) return false;

    const int delta = to - from;
    if (piece_is_pawn(piece)) {
        // A pawn reaching its last rank is generated only as promotions, so the plain form is
        // refused.
        if (SquareIsPromote[to]) return false;
        const int inc = PawnMoveInc[me];
        if (target != Empty) return delta == inc - 1 || delta == inc + 1;
        if (delta == inc) return true;
        const int second = me == White ? Rank2 : Rank7;
        // The target is already known to be empty, so only the passed cell is left to test. For
        // White inc is 16 and the double step is 32.
        return delta == 2 * inc && square_rank(from) == second &&
               board->square[from + inc] == Empty;
    }
    return pseudo_attack(piece, delta) && line_is_empty(board, from, to);
}

// Moves that are not normal are tested by generating the whole pseudo-legal list and looking for
// an exact match, so their conditions live only in the generators.
bool generated_is_pseudo(int move, const board_t* board) {
    list_t list;
    gen_moves(&list, board);
    return list_contain(&list, move);
}

} // namespace

bool move_is_pseudo(int move, board_t* board) {
    if (!move_is_ok(move)) return false;
    // Promotion bits belong to promotions only; no generator makes such a move.
    if (!move_is_promote(move) && (move & 0x3000) != 0) return false;
    if (!move_is_normal(move)) return generated_is_pseudo(move, board);
    return normal_is_pseudo(move, board, false);
}

bool quiet_is_pseudo(int move, board_t* board) {
    if (!move_is_ok(move) || (move & 0x3000) != 0) return false;
    if (move_is_castle(move)) return generated_is_pseudo(move, board);
    if (!move_is_normal(move)) return false;
    return normal_is_pseudo(move, board, true);
}

// Apart from en passant, only the king's destination or a pin is examined, so an existing check is
// not tested for being answered; the caller must cover that case.
bool pseudo_is_legal(int move, board_t* board) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int from = move_from(move);
    const int to = move_to(move);

    // En passant empties two cells at once, which a pin test on the from cell alone cannot judge.
    // The move is played, the king tested, and the board restored before returning.
    if (move_is_en_passant(move)) {
        undo_t undo;
        move_do(board, move, &undo);
        const bool legal = !is_attacked(board, king_square(board, me), opp);
        move_undo(board, move, &undo);
        return legal;
    }

    const int king = king_square(board, me);
    if (from == king) return !is_attacked(board, to, opp);

    if (!is_pinned(board, from, me)) return true;
    // A pinned piece may still move along the line through its king: a rook pinned on a file can
    // go up or down that file.
    return delta_inc_line(king - from) == delta_inc_line(king - to);
}

} // namespace engine
