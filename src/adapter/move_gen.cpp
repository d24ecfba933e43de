// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legal move generation.
#include "move_gen.h"

#include "attack.h"
#include "move.h"
#include "move_legal.h"

namespace adapter {

// Lists the moves of the side to move by walking its zero-terminated piece list and handing pieces
// to a pawn, step or slide generator, with castling added last. Moves may still leave the king
// attacked; gen_legal_moves has filter_legal drop those. The generators make no edge test of their
// own: they rely on squares beyond the edge reading as neither empty nor an enemy piece. The board
// is read, not changed.
static void add_pawn_move(list_t* list, int from, int to) {
    if (square_is_promote(to)) {
        for (int promote = PromoteKnight; promote <= PromoteQueen; ++promote) {
            list_add(list, move_make(from, to, promote));
        }
    } else {
        list_add(list, move_make(from, to));
    }
}

static void gen_pawn(list_t* list, const board_t* board, int from, int me) {
    int opp = colour_opp(me);
    bool white = colour_is_white(me);
    int forward = white ? 16 : -16;
    // One file to either side of the forward step: 16 - 1 and 16 + 1 for White, the negatives for
    // Black.
    const int captures[2] = {white ? 15 : -17, white ? 17 : -15};
    for (int inc : captures) {
        int to = from + inc;
        // An ep_target of 0 means there is none, hence the extra test on to.
        if (colour_equal(board->piece_at[to], opp) || (to == board->ep_target && to != 0)) {
            add_pawn_move(list, from, to);
        }
    }
    int to = from + forward;
    if (board->piece_at[to] == PieceNone) {
        add_pawn_move(list, from, to);
        // Nested in the single step, so a blocked first square also rules out the double step. It
        // never promotes, so it skips add_pawn_move.
        if (square_side_rank(from, me) == 1 && board->piece_at[to + forward] == PieceNone) {
            list_add(list, move_make(from, to + forward));
        }
    }
}

// incs is a list of offsets ended by 0.
static void gen_steps(list_t* list, const board_t* board, int from, const int* incs, int opp) {
    for (; *incs != 0; ++incs) {
        int to = from + *incs;
        int target = board->piece_at[to];
        if (target == PieceNone || colour_equal(target, opp)) list_add(list, move_make(from, to));
    }
}

static void gen_slides(list_t* list, const board_t* board, int from, const int* incs, int opp) {
    for (; *incs != 0; ++incs) {
        int to = from + *incs;
        // Runs over empty squares and stops at the first other one, which is then added just when
        // it holds an enemy.
        for (; board->piece_at[to] == PieceNone; to += *incs) list_add(list, move_make(from, to));
        if (colour_equal(board->piece_at[to], opp)) list_add(list, move_make(from, to));
    }
}

// Every square strictly after from up to and including to, on one rank.
static bool path_clear(const board_t* board, int from, int to, int allowed) {
    int inc = to > from ? 1 : -1;
    for (int sq = from + inc;; sq += inc) {
        if (board->piece_at[sq] != PieceNone && sq != allowed) return false;
        if (sq == to) return true;
    }
}

// Tests the squares the king crosses and its destination, but not its origin; gen_moves covers
// that with its check test.
static bool path_safe(const board_t* board, int from, int to, int opp) {
    int inc = to > from ? 1 : -1;
    for (int sq = from + inc;; sq += inc) {
        if (is_attacked(board, sq, opp)) return false;
        if (sq == to) return true;
    }
}

// Handles both standard chess and Chess960: the king ends on file 6 or 2 and the rook on file 5 or
// 3, wherever they started. The move is written as the king going to its own rook's square.
static void gen_castling(list_t* list, const board_t* board, int me) {
    int opp = colour_opp(me);
    int king = king_pos(board, me);
    int rank = colour_is_white(me) ? 0 : 7;
    for (int side = SideH; side <= SideA; ++side) {
        int rook = board->castle_rook[me][side];
        if (rook == 0) continue;
        int king_to = square_make(side == SideH ? 6 : 2, rank);
        int rook_to = square_make(side == SideH ? 5 : 3, rank);
        // The king may already stand on its destination. The path loops must then be skipped,
        // since they start one step beyond from and would never meet to.
        if (king != king_to &&
            (!path_clear(board, king, king_to, rook) || !path_safe(board, king, king_to, opp))) {
            continue;
        }
        // The king is ignored as a blocker because it leaves, just as the rook was for the king's
        // path.
        if (rook != rook_to && !path_clear(board, rook, rook_to, king)) continue;
        list_add(list, move_make(king, rook));
    }
}

void gen_moves(list_t* list, const board_t* board) {
    int me = board->side_to_move, opp = colour_opp(me);
    list_clear(list);
    for (const uint8_t* p = board->piece_list[me]; *p != 0; ++p) {
        int from = *p;
        int piece = board->piece_at[from];
        if (piece_is_pawn(piece)) {
            gen_pawn(list, board, from, me);
        } else if (piece_is_knight(piece)) {
            gen_steps(list, board, from, KnightInc, opp);
        } else if (piece_is_king(piece)) {
            gen_steps(list, board, from, KingInc, opp);
        } else if (piece_is_queen(piece)) {
            gen_slides(list, board, from, QueenInc, opp);
        } else if (piece_is_rook(piece)) {
            gen_slides(list, board, from, RookInc, opp);
        } else if (piece_is_bishop(piece)) {
            gen_slides(list, board, from, BishopInc, opp);
        }
    }
    if (!board_is_check(board)) gen_castling(list, board, me);
}

void gen_legal_moves(list_t* list, const board_t* board) {
    gen_moves(list, board);
    filter_legal(list, board);
}

} // namespace adapter
