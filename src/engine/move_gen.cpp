// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-legal move generation. Pieces come in list order (king, queens, rooks,
// bishops, knights), then pawns; steps in the order of the step tables.
#include "move_gen.h"

#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "move_evasion.h"
#include "move_legal.h"

namespace engine {

namespace {

// Chosen at compile time, so the tests on it cost nothing in the loops. Captures also covers
// promotions without capture; Quiet covers the rest, so the two together make up All with no
// overlap.
enum class Gen { All, Captures, Quiet };

// Promotions are appended queen, knight, rook, bishop.
inline void add_promotes(list_t* list, int move) {
    // The flags are ORed in, so the move passed must carry only its two cells.
    list_add(list, move | MovePromoteQueen);
    list_add(list, move | MovePromoteKnight);
    list_add(list, move | MovePromoteRook);
    list_add(list, move | MovePromoteBishop);
}

template <Gen gen>
inline void add_steps(list_t* list, const board_t* board, int from, const int inc[], int opp_flag) {
    // There is no edge test: the loop relies on cells beyond the board reading as neither Empty
    // nor an enemy piece. The table ends with 0.
    for (const int* p = inc; *p != 0; ++p) {
        const int to = from + *p;
        const int target = board->square[to];
        if (gen != Gen::Captures && target == Empty) list_add(list, move_make(from, to));
        if (gen != Gen::Quiet && (target & opp_flag) != 0) list_add(list, move_make(from, to));
    }
}

template <Gen gen>
inline void add_slides(list_t* list, const board_t* board, int from, const int inc[],
                       int opp_flag) {
    for (const int* p = inc; *p != 0; ++p) {
        const int step = *p;
        int to = from + step;
        int target;
        // Leaves `target` holding the piece or border that stopped the slide, which the capture
        // test below then uses.
        while ((target = board->square[to]) == Empty) {
            if (gen != Gen::Captures) list_add(list, move_make(from, to));
            to += step;
        }
        if (gen != Gen::Quiet && (target & opp_flag) != 0) list_add(list, move_make(from, to));
    }
}

template <Gen gen> void gen_pieces(list_t* list, const board_t* board) {
    const int me = board->turn;
    const int opp_flag = colour_flag(colour_opp(me));
    // Starts at the head of the list, so the king is included; it falls to the default case below.
    for (const int* p = board->piece_list[me]; *p != 0; ++p) {
        const int from = *p;
        const int piece = board->square[from];
        switch (PieceOrder[piece]) {
        case KnightType: add_steps<gen>(list, board, from, KnightInc, opp_flag); break;
        case BishopType: add_slides<gen>(list, board, from, BishopInc, opp_flag); break;
        case RookType: add_slides<gen>(list, board, from, RookInc, opp_flag); break;
        case QueenType: add_slides<gen>(list, board, from, QueenInc, opp_flag); break;
        default: add_steps<gen>(list, board, from, KingInc, opp_flag); break;
        }
    }
}

template <Gen gen> void gen_pawns(list_t* list, const board_t* board) {
    const int me = board->turn;
    const int opp_flag = colour_flag(colour_opp(me));
    const int inc = PawnMoveInc[me];
    const int second = me == White ? Rank2 : Rank7;
    const int seventh = me == White ? Rank7 : Rank2;
    for (const int* p = board->pawn_list[me]; *p != 0; ++p) {
        const int from = *p;
        const int ahead = from + inc;
        const bool promotes = square_rank(from) == seventh;
        if (gen != Gen::Quiet) {
            // The en-passant cell is empty and so fails the enemy test; those captures come from
            // add_en_passant_captures.
            for (int to : {ahead - 1, ahead + 1}) {
                if ((board->square[to] & opp_flag) == 0) continue;
                if (promotes) {
                    add_promotes(list, move_make(from, to));
                } else {
                    list_add(list, move_make(from, to));
                }
            }
        }
        // A blocked pawn is finished here, its captures being already added. Past this line the
        // cell ahead is known to be empty, so the double step needs to test only the second cell.
        if (board->square[ahead] != Empty) continue;
        if (promotes) {
            if (gen != Gen::Quiet) add_promotes(list, move_make(from, ahead));
        } else if (gen != Gen::Captures) {
            list_add(list, move_make(from, ahead));
            if (square_rank(from) == second && board->square[ahead + inc] == Empty)
                list_add(list, move_make(from, ahead + inc));
        }
    }
}

// Cells of the side to move's pieces that stand alone between its king and an
// enemy slider (at most eight); the rest of the list is not touched.
int pinned_squares(const board_t* board, int pinned[8]) {
    // Walks from the king towards each enemy slider aimed at it. With the king on e1, my knight on
    // e4 and a rook on e8, the walk stops at e4, then at e8, so e4 is pinned; any further piece
    // between them ends the second walk early and there is no pin.
    const int me = board->turn;
    const int king = king_square(board, me);
    int count = 0;
    for (const int* p = board->piece_list[colour_opp(me)] + 1; *p != 0; ++p) {
        const int from = *p;
        if (!piece_is_slider(board->square[from]) ||
            !pseudo_attack(board->square[from], king - from))
            continue;
        const int step = delta_inc_line(from - king);
        int sq = king + step;
        while (board->square[sq] == Empty) sq += step;
        // If the nearest piece is not mine, nothing of mine is pinned on this line.
        if (!colour_is(board->square[sq], me)) continue;
        const int blocker = sq;
        for (sq += step; board->square[sq] == Empty; sq += step) {
        }
        if (sq == from) pinned[count++] = blocker;
    }
    return count;
}

// The same moves as list_filter(list, board, pseudo_is_legal, true) when the side to
// move is not in check, with the pins found once instead of once per move.
void legal_filter(list_t* list, board_t* board) {
    // Needs a position without check, where a move by another piece can expose the king only by
    // leaving a pin line. Kept moves slide down over dropped ones, in their old order.
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    int pinned[8];
    const int pinned_count = pinned_squares(board, pinned);
    int size = 0;
    for (int i = 0; i < list->size; ++i) {
        const int move = list->move[i];
        const int from = move_from(move);
        bool legal = true;
        // Takes two pawns off their cells at once, so the king may be exposed though neither pawn
        // is pinned alone. The full test is used.
        if (move_is_en_passant(move)) {
            legal = pseudo_is_legal(move, board);
        } else if (from == king) {
            // The king is still on its old cell here, which could hide a cell behind it from a
            // slider, but only a slider already giving check. Castling comes this way too, and has
            // its destination tested here.
            legal = !is_attacked(board, move_to(move), opp);
        } else {
            for (int j = 0; j < pinned_count; ++j)
                if (pinned[j] == from)
                    legal = delta_inc_line(king - from) == delta_inc_line(king - move_to(move));
        }
        // The generator leaves the values unset, so there are none to keep.
        if (legal) list->move[size++] = list->move[i];
    }
    list->size = size;
}

} // namespace

void add_pawn_move(list_t* list, int from, int to) {
    // The destination alone decides, so one call may add four moves.
    if (SquareIsPromote[to]) {
        add_promotes(list, move_make(from, to));
    } else {
        list_add(list, move_make(from, to));
    }
}

void add_en_passant_captures(list_t* list, const board_t* board) {
    const int to = board->ep_square;
    // The origins lie one rank back and one file to either side: for a white capture on e6, d5 and
    // f5. Both may hold a pawn, giving two moves.
    if (to == SquareNone) return;
    const int me = board->turn;
    const int pawn = PawnMake[me];
    const int inc = PawnMoveInc[me];
    if (board->square[to - inc + 1] == pawn)
        list_add(list, move_make_flags(to - inc + 1, to, MoveEnPassant));
    if (board->square[to - inc - 1] == pawn)
        list_add(list, move_make_flags(to - inc - 1, to, MoveEnPassant));
}

// Tests the rights, the empty cells and the cell the king crosses. Whether the king is in check
// now or on arrival is not tested here: gen_legal_moves settles the first before generating,
// legal_filter the second.
void add_castle_moves(list_t* list, const board_t* board) {
    const int me = board->turn;
    const int flags = board->castle_flags;
    if (me == White) {
        if ((flags & FlagsWhiteKingCastle) != 0 && board->square[F1] == Empty &&
            board->square[G1] == Empty && !is_attacked(board, F1, Black))
            list_add(list, move_make_flags(E1, G1, MoveCastle));
        // B1 must be empty for the rook to pass, but it may be attacked, since the king does not
        // cross it.
        if ((flags & FlagsWhiteQueenCastle) != 0 && board->square[D1] == Empty &&
            board->square[C1] == Empty && board->square[B1] == Empty &&
            !is_attacked(board, D1, Black))
            list_add(list, move_make_flags(E1, C1, MoveCastle));
    } else {
        if ((flags & FlagsBlackKingCastle) != 0 && board->square[F8] == Empty &&
            board->square[G8] == Empty && !is_attacked(board, F8, White))
            list_add(list, move_make_flags(E8, G8, MoveCastle));
        if ((flags & FlagsBlackQueenCastle) != 0 && board->square[D8] == Empty &&
            board->square[C8] == Empty && board->square[B8] == Empty &&
            !is_attacked(board, D8, White))
            list_add(list, move_make_flags(E8, C8, MoveCastle));
    }
}

// The order of the list follows these calls: pieces, pawns, en passant, castling.
void gen_moves(list_t* list, const board_t* board) {
    list_clear(list);
    gen_pieces<Gen::All>(list, board);
    gen_pawns<Gen::All>(list, board);
    add_en_passant_captures(list, board);
    add_castle_moves(list, board);
}

void gen_captures(list_t* list, const board_t* board) {
    list_clear(list);
    gen_pieces<Gen::Captures>(list, board);
    gen_pawns<Gen::Captures>(list, board);
    add_en_passant_captures(list, board);
}

// Gives exactly the moves of gen_moves that gen_captures leaves out, so running both yields each
// move once.
void gen_quiet_moves(list_t* list, const board_t* board) {
    list_clear(list);
    gen_pieces<Gen::Quiet>(list, board);
    gen_pawns<Gen::Quiet>(list, board);
    add_castle_moves(list, board);
}

// The split is needed for correctness: legal_filter looks only at pins and king steps and would
// keep moves that ignore a check.
void gen_legal_moves(list_t* list, board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    if (attack_is_check(&attack)) {
        gen_legal_evasions(list, board, &attack);
    } else {
        gen_moves(list, board);
        legal_filter(list, board);
    }
}

} // namespace engine
