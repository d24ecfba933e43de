// SPDX-License-Identifier: GPL-3.0-or-later
// Check evasions: king steps, then (single check only) captures of the checker
// and interpositions on the checking line.
#include "move_evasion.h"

#include <initializer_list>

#include "move.h"
#include "move_gen.h"
#include "move_legal.h"

namespace engine {

namespace {

// Appends the move; true when only the existence of a move was asked for.
inline bool add_move(list_t* list, int move, bool stop) {
    if (stop) return true;
    list_add(list, move);
    return false;
}

// A pawn move of the evasion, with promotions.
inline bool add_pawn(list_t* list, int from, int to, bool stop) {
    if (stop) return true;
    add_pawn_move(list, from, to);
    return false;
}

// Moves of my pieces other than the king onto `to` (capture or interposition).
bool add_piece_moves(list_t* list, board_t* board, int to, bool legal, bool stop) {
    const int me = board->turn;
    const int* p = board->piece_list[me];
    for (++p; *p != 0; ++p) {
        const int from = *p;
        const int piece = board->square[from];
        if (pseudo_attack(piece, to - from) && line_is_empty(board, from, to) &&
            (!legal || !is_pinned(board, from, me)))
            if (add_move(list, move_make(from, to), stop)) return true;
    }
    return false;
}

// The en-passant captures of the side to move, each made to be sure when `legal`: taking
// also empties the taken pawn's cell, which may open a line to the king.
bool add_en_passant(list_t* list, board_t* board, bool legal, bool stop) {
    const int ep = board->ep_square;
    const int inc = PawnMoveInc[board->turn];
    const int pawn = PawnMake[board->turn];
    for (int from : {ep - inc + 1, ep - inc - 1}) {
        if (board->square[from] != pawn) continue;
        const int move = move_make_flags(from, ep, MoveEnPassant);
        if (!legal || pseudo_is_legal(move, board))
            if (add_move(list, move, stop)) return true;
    }
    return false;
}

bool gen_evasions(list_t* list, board_t* board, const attack_t* attack, bool legal, bool stop) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int opp_flag = colour_flag(opp);
    const int king = king_square(board, me);
    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];

    if (!stop) list_clear(list);

    for (const int* p = KingInc; *p != 0; ++p) {
        const int step = *p;
        if (step + attack->checker_inc[0] == 0 || step + attack->checker_inc[1] == 0) continue;
        const int to = king + step;
        if ((board->square[to] & opp_flag) == 0 && board->square[to] != Empty) continue;
        if (legal && is_attacked(board, to, opp)) continue;
        if (add_move(list, move_make(king, to), stop)) return true;
    }

    if (attack->count > 1) return false;

    const int checker = attack->checker_square[0];

    for (int from : {checker - inc + 1, checker - inc - 1}) {
        if (board->square[from] == pawn && (!legal || !is_pinned(board, from, me)))
            if (add_pawn(list, from, checker, stop)) return true;
    }

    const int ep = board->ep_square;
    if (ep != SquareNone && checker == (ep ^ 16) && add_en_passant(list, board, legal, stop))
        return true;

    if (add_piece_moves(list, board, checker, legal, stop)) return true;

    const int line = attack->checker_inc[0];
    if (line != 0) {
        const int fourth = me == White ? Rank4 : Rank5;
        for (int to = king + line; to != checker; to += line) {
            const int from = to - inc;
            if (board->square[from] == pawn) {
                if (!legal || !is_pinned(board, from, me))
                    if (add_pawn(list, from, to, stop)) return true;
            } else if (board->square[from] == Empty && square_rank(to) == fourth &&
                       board->square[from - inc] == pawn) {
                if (!legal || !is_pinned(board, from - inc, me))
                    if (add_pawn(list, from - inc, to, stop)) return true;
            }
            // Only a set-up position can have the en-passant cell on the checking line
            // (no double step opens one through it), but there the capture blocks it.
            if (to == ep && add_en_passant(list, board, legal, stop)) return true;
            if (add_piece_moves(list, board, to, legal, stop)) return true;
        }
    }
    return false;
}

} // namespace

void gen_legal_evasions(list_t* list, board_t* board, const attack_t* attack) {
    gen_evasions(list, board, attack, true, false);
}

void gen_pseudo_evasions(list_t* list, board_t* board, const attack_t* attack) {
    gen_evasions(list, board, attack, false, false);
}

bool legal_evasion_exist(board_t* board, const attack_t* attack) {
    list_t dummy;
    return gen_evasions(&dummy, board, attack, true, true);
}

} // namespace engine
