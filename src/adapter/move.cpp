// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's move numbers and coordinate notation.
#include "move.h"

#include "attack.h"
#include "move_do.h"
#include "move_legal.h"
#include "option.h"

namespace adapter {

// Packs a move into one number and converts it to and from coordinate text. The target square
// takes the low six bits, the origin the next six and the promotion code the three above; codes 1
// to 4 are knight, bishop, rook and queen, the order of this table. Castling is held as the king
// moving onto its own rook, which the tests and both text conversions depend on. Functions that
// take a board expect it as it stands before the move.
const int PromotePiece[5] = {PieceNone, KnightFlag, BishopFlag, RookFlag, QueenFlags};

int move_make(int from, int to, int promote) {
    // From index 52 to index 60 with code 4 gives 16384 + 3328 + 60 = 19772; move_from gets back
    // 19772 >> 6 = 308, and 308 & 63 = 52.
    return (promote << 12) | (square_to_64(from) << 6) | square_to_64(to);
}

int move_from(int move) {
    return SquareFrom64[(move >> 6) & 63];
}
int move_to(int move) {
    return SquareFrom64[move & 63];
}
bool move_is_promote(int move) {
    return ((move >> 12) & 7) != 0;
}
int move_promote_code(int move) {
    return (move >> 12) & 7;
}

int move_promote_hack(int move) {
    int code = move_promote_code(move);
    // Three bits can hold codes up to 7, but the table ends at the queen, so higher codes give
    // PieceNone.
    return code <= PromoteQueen ? PromotePiece[code] : PieceNone;
}

int move_promote(int move, const board_t* board) {
    int piece = move_promote_hack(move);
    // The table's flags carry no colour; the side to move adds it.
    return piece != PieceNone ? piece | board->side_to_move : PieceNone;
}

int move_piece(int move, const board_t* board) {
    return board->piece_at[move_from(move)];
}

bool move_is_castle(int move, const board_t* board) {
    // No other move ends on a piece of the mover's own colour.
    return colour_equal(board->piece_at[move_to(move)], board->side_to_move);
}

bool move_is_en_passant(int move, const board_t* board) {
    return piece_is_pawn(move_piece(move, board)) && move_to(move) == board->ep_target &&
           board->ep_target != 0;
}

bool move_is_capture(int move, const board_t* board) {
    // En passant needs its own test because the target square is empty.
    return move_is_en_passant(move, board) || board->piece_at[move_to(move)] != PieceNone;
}

bool move_is_check(int move, const board_t* board) {
    board_t copy;
    board_copy(&copy, board);
    // The move is played on a copy, so the caller's board stays as it was.
    move_do(&copy, move);
    return board_is_check(&copy);
}

bool move_is_mate(int move, const board_t* board) {
    board_t copy;
    board_copy(&copy, board);
    move_do(&copy, move);
    return board_is_mate(&copy);
}

bool move_to_can(int move, const board_t* board, char text[], int size) {
    // Two squares, a promotion letter and the end mark take up to six bytes.
    if (size < 6 || move == MoveNone) return false;
    int from = move_from(move), to = move_to(move);
    if (move_is_castle(move, board) && !option_get_bool("Chess960")) {
        // Standard castling is written as the king's two-square move.
        if (from == SquareE1 && to == SquareH1)
            to = SquareG1;
        else if (from == SquareE1 && to == SquareA1)
            to = SquareC1;
        else if (from == SquareE8 && to == SquareH8)
            to = SquareG8;
        else if (from == SquareE8 && to == SquareA8)
            to = SquareC8;
    }
    square_to_string(from, text, size);
    square_to_string(to, text + 2, size - 2);
    int len = 4;
    if (move_is_promote(move))
        text[len++] = "?nbrq"[move_promote_code(move) <= 4 ? move_promote_code(move) : 0];
    text[len] = '\0';
    return true;
}

int move_from_can(const char text[], const board_t* board) {
    if (text == nullptr) return MoveNone;
    // Stops at the first end mark, so shorter text is not read past its end; after this, text[4]
    // can be read too.
    for (int i = 0; i < 4; ++i) {
        if (text[i] == '\0') return MoveNone;
    }
    const char from_text[3] = {text[0], text[1], '\0'};
    const char to_text[3] = {text[2], text[3], '\0'};
    int from = square_from_string(from_text), to = square_from_string(to_text);
    if (from == 0 || to == 0) return MoveNone;

    int piece = board->piece_at[from];
    if (piece_is_king(piece) && square_rank(from) == square_rank(to)) {
        int distance = square_file(to) - square_file(from);
        // From e1, both g1 and h1 lie two or more files to the right and become the rook's square
        // on that side. A distance of one is left alone: it may be a plain king step or, in
        // Chess960, the king taking a rook beside it.
        if (distance >= 2 || distance <= -2) {
            // A castling request written as the king's move: king takes own rook.
            int side = distance > 0 ? SideH : SideA;
            to = board->castle_rook[board->side_to_move][side];
            // Without a castling rook on that side there is no such move.
            if (to == 0) return MoveNone;
        }
    }

    int promote = PromoteNone;
    switch (text[4]) {
    case '\0':
        // Ranks count from 0 as seen by the mover, so 7 is the last one: with the option set,
        // "e7e8" for a white pawn becomes a queen promotion.
        if (piece_is_pawn(piece) && square_side_rank(to, board->side_to_move) == 7 &&
            option_get_bool("PromoteWorkAround")) {
            promote = PromoteQueen;
        }
        break;
    case 'q':
    case 'Q': promote = PromoteQueen; break;
    case 'r':
    case 'R': promote = PromoteRook; break;
    case 'b':
    case 'B': promote = PromoteBishop; break;
    case 'n':
    case 'N': promote = PromoteKnight; break;
    default: return MoveNone;
    }
    // Legality is not tested here; line_from_can, for one, calls move_is_legal on the result.
    return move_make(from, to, promote);
}

} // namespace adapter
