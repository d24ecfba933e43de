// SPDX-License-Identifier: GPL-3.0-or-later
// Move queries and the coordinate text of a move.
#include "move.h"

namespace engine {

// Reads packed moves against the board as it stands before the move is made, and converts them to
// and from coordinate text. The text has no sign for castling or en passant, so parsing takes
// those flags from the board. A promotion piece comes from two bits of the move and its colour
// from the destination rank.
int move_promote(int move) {
    const int piece = PromotePiece[(move >> 12) & 3];
    return piece | (square_rank(move_to(move)) == Rank8 ? WhiteFlag : BlackFlag);
}

bool move_is_tactical(int move, const board_t* board) {
    return (move & MovePromote) != 0 || board->square[move_to(move)] != Empty;
}

int move_capture(int move, const board_t* board) {
    // The destination is empty in this case, so the victim is derived from the moving pawn.
    if (move_is_en_passant(move)) return pawn_opp(board->square[move_from(move)]);
    return board->square[move_to(move)];
}

bool move_to_string(int move, char out[], int size) {
    // The longest text is five characters and a terminator, and shorter moves need the same room.
    if (size <= 5) return false;
    if (move == MoveNull) {
        out[0] = 'n', out[1] = 'u', out[2] = 'l', out[3] = 'l', out[4] = '\0';
        return true;
    }
    square_to_string(move_from(move), out, 3);
    square_to_string(move_to(move), out + 2, 3);
    if (move_is_promote(move)) {
        // Overwrites the terminator left by the second square.
        out[4] = "nbrq"[(move >> 12) & 3];
        out[5] = '\0';
    }
    return true;
}

int move_from_string(const char text[], const board_t* board) {
    char part[3] = {0, 0, 0};
    // Ensures that text[4] can be read, if only as the terminator.
    for (int i = 0; i < 4; ++i)
        if (text[i] == '\0') return MoveNone;
    part[0] = text[0], part[1] = text[1];
    const int from = square_from_string(part);
    part[0] = text[2], part[1] = text[3];
    const int to = square_from_string(part);
    if (from == SquareNone || to == SquareNone) return MoveNone;

    int move = move_make(from, to);
    switch (text[4]) {
    case '\0': break;
    case 'n': move |= MovePromoteKnight; break;
    case 'b': move |= MovePromoteBishop; break;
    case 'r': move |= MovePromoteRook; break;
    case 'q': move |= MovePromoteQueen; break;
    default: return MoveNone;
    }
    if (text[4] != '\0' && text[5] != '\0') return MoveNone;

    const int piece = board->square[from];
    // Only the form is checked here, not whether the move is legal. A king going from e1 to g1
    // moves two cells and is taken as castling.
    if (!move_is_promote(move)) {
        if (piece_is_pawn(piece) && to == board->ep_square) {
            move |= MoveEnPassant;
        } else if (piece_is_king(piece) && (to - from == 2 || to - from == -2)) {
            move |= MoveCastle;
        }
    }
    return move;
}

} // namespace engine
