// SPDX-License-Identifier: GPL-3.0-or-later
// Checking moves: the test whether a move checks, and the quiet checks that the
// quiescence search tries.
#include "move_check.h"

#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"

namespace engine {

namespace {

// Quiet moves of a piece that uncovers check: any move off the line to the king.
void add_discovered_moves(list_t* list, const board_t* board, int from, int king) {
    // Standing in the way, the piece gives check by leaving the line, wherever it lands, so the
    // tests below ask whether it left, not what it attacks.
    const int me = board->turn;
    const int piece = board->square[from];
    const int line = delta_inc_line(king - from);

    if (piece_is_pawn(piece)) {
        const int inc = PawnMoveInc[me];
        const int seventh = me == White ? Rank7 : Rank2;
        const int second = me == White ? Rank2 : Rank7;
        // From this rank the push promotes, and gen_pawns counts promotions with the captures, not
        // the quiet moves.
        if (square_rank(from) == seventh) return;
        const int to = from + inc;
        // With the king on e8 and the pawn on e4, e5 keeps the same step to the king and nothing
        // is uncovered; the double push stays on the file too, so both are dropped together.
        if (board->square[to] == Empty && delta_inc_line(king - to) != line) {
            list_add(list, move_make(from, to));
            if (square_rank(from) == second && board->square[to + inc] == Empty)
                list_add(list, move_make(from, to + inc));
        }
    } else if (piece_is_slider(piece)) {
        // No line test is needed: a slider able to move along this line would already attack the
        // king, which cannot be when its own side is to move.
        for (const int* p = PieceInc[piece]; *p != 0; ++p)
            for (int to = from + *p; board->square[to] == Empty; to += *p)
                list_add(list, move_make(from, to));
    } else {
        // A king or a knight. The king can step along the line and still block it, hence the test.
        for (const int* p = PieceInc[piece]; *p != 0; ++p) {
            const int to = from + *p;
            if (board->square[to] == Empty && delta_inc_line(king - to) != line)
                list_add(list, move_make(from, to));
        }
    }
}

bool is_candidate(const int candidates[], int count, int square) {
    for (int i = 0; i < count; ++i)
        if (candidates[i] == square) return true;
    return false;
}

} // namespace

// Collects in turn the discovered checks, direct checks by pieces, pawn checks and castling
// checks. The board is changed only while castling moves are tried, and each is taken back at
// once.
void gen_quiet_checks(list_t* list, board_t* board) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int king = king_square(board, opp);
    const int me_flag = colour_flag(me);
    list_clear(list);

    // Pieces of mine that stand alone between one of my sliders and the enemy king.
    int candidates[32];
    int candidate_count = 0;
    // The king heads the piece list and cannot give check itself, so the walk starts one entry
    // later; a 0 ends the list.
    for (const int* p = board->piece_list[me] + 1; *p != 0; ++p) {
        const int from = *p;
        const int piece = board->square[from];
        if (!pseudo_attack(piece, king - from)) continue;
        const int step = delta_inc_line(king - from);
        // A knight can pass the test above but has no line to the king that could be blocked.
        if (step == 0) continue;
        int sq = from + step;
        while (board->square[sq] == Empty) sq += step;
        // The first piece met must be mine. The walk needs no bound, as it meets the king at the
        // latest.
        if ((board->square[sq] & me_flag) == 0) continue;
        const int blocker = sq;
        sq += step;
        while (board->square[sq] == Empty) sq += step;
        if (sq == king) candidates[candidate_count++] = blocker;
    }

    for (int i = 0; i < candidate_count; ++i)
        add_discovered_moves(list, board, candidates[i], king);

    for (const int* p = board->piece_list[me] + 1; *p != 0; ++p) {
        const int from = *p;
        // All the quiet checks of these pieces are already in the list; going on would add some
        // twice.
        if (is_candidate(candidates, candidate_count, from)) continue;
        const int piece = board->square[from];
        if (piece_is_slider(piece)) {
            for (const int* inc = PieceInc[piece]; *inc != 0; ++inc) {
                // The slider still stands on its old cell during the test. It could wrongly block
                // only from between the new cell and the king, where it would already be giving
                // check.
                for (int to = from + *inc; board->square[to] == Empty; to += *inc)
                    if (pseudo_attack(piece, king - to) && line_is_empty(board, to, king))
                        list_add(list, move_make(from, to));
            }
        } else {
            for (const int* inc = KnightInc; *inc != 0; ++inc) {
                const int to = from + *inc;
                if (board->square[to] == Empty && (delta_mask(king - to) & KnightFlag) != 0)
                    list_add(list, move_make(from, to));
            }
        }
    }

    const int inc = PawnMoveInc[me];
    const int pawn = PawnMake[me];
    const int second = me == White ? Rank2 : Rank7;
    // The two cells from which my pawn attacks the king: with a black king on e5, d4 and f4,
    // reached by d3-d4 or d2-d4. The origin is never on a line with the king, so no move here
    // repeats a discovered one. The cell lies a rank short of the king's, so no push promotes.
    for (int to : {king - inc + 1, king - inc - 1}) {
        if (board->square[to] != Empty) continue;
        if (board->square[to - inc] == pawn) {
            list_add(list, move_make(to - inc, to));
        } else if (board->square[to - inc] == Empty && board->square[to - 2 * inc] == pawn &&
                   square_rank(to - 2 * inc) == second) {
            list_add(list, move_make(to - 2 * inc, to));
        }
    }

    list_t castles;
    list_clear(&castles);
    add_castle_moves(&castles, board);
    // Castling moves two pieces at once, so it is played and the king's cell tested, not worked
    // out from lines.
    for (int i = 0; i < castles.size; ++i) {
        const int move = castles.move[i];
        undo_t undo;
        move_do(board, move, &undo);
        if (is_attacked(board, king, me)) list_add(list, move);
        move_undo(board, move, &undo);
    }
}

bool move_is_check(int move, board_t* board) {
    const int me = board->turn;
    const int king = king_square(board, colour_opp(me));

    // Castling moves a second piece, promotion changes the attacker and en passant empties a third
    // cell; the two tests below see none of that, so these moves are played and taken back.
    if (!move_is_normal(move)) {
        undo_t undo;
        move_do(board, move, &undo);
        const bool check = is_attacked(board, king, me);
        move_undo(board, move, &undo);
        return check;
    }

    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->square[from];
    if (pseudo_attack(piece, king - to) && line_is_empty(board, to, king)) return true;
    // Otherwise it checks by discovery: a piece alone before the enemy king must leave the line.
    // With a rook on e1 and the king on e8, a knight leaving e4 checks, a pawn going e4-e5 does
    // not.
    return is_pinned(board, from, colour_opp(me)) &&
           delta_inc_line(king - from) != delta_inc_line(king - to);
}

} // namespace engine
