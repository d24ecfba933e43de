// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a move on the adapter's board.
#include "move_do.h"

#include "hash.h"
#include "move.h"

namespace adapter {

// Takes the piece off its square; the last entry of its list fills the hole.
static void square_clear(board_t* board, int square) {
    int piece = board->piece_at[square];
    int colour = piece_colour(piece);
    int slot = board->slot_of[square];
    int last = board->piece_list_len[colour] - 1;
    // When square is itself the last entry, moved equals square and the copy changes nothing; the
    // two writes of 0 and -1 below then still remove it.
    int moved = board->piece_list[colour][last];
    board->piece_list[colour][slot] = static_cast<uint8_t>(moved);
    board->slot_of[moved] = static_cast<int8_t>(slot);
    // The list ends in a 0 entry as well as having a length, because gen_moves walks it until it
    // reads 0.
    board->piece_list[colour][last] = 0;
    board->piece_list_len[colour] = static_cast<uint8_t>(last);
    // Has to follow the slot_of write for moved: if both are the same square, -1 must be the value
    // that stays.
    board->slot_of[square] = -1;
    board->piece_at[square] = PieceNone;
    --board->kind_count[PieceTo12[piece]];
    // XOR undoes itself, so the term that square_set mixed in for this piece and square is taken
    // out by the same call.
    board->key ^= hash_piece_key(piece, square);
}

// Puts a piece on an empty square at list index slot; the entry there moves to the end.
static void square_set(board_t* board, int square, int piece, int slot) {
    int colour = piece_colour(piece);
    int len = board->piece_list_len[colour];
    // With slot equal to len nothing needs to make room and the piece is simply appended.
    if (slot < len) {
        int moved = board->piece_list[colour][slot];
        board->piece_list[colour][len] = static_cast<uint8_t>(moved);
        board->slot_of[moved] = static_cast<int8_t>(len);
    }
    board->piece_list[colour][slot] = static_cast<uint8_t>(square);
    board->slot_of[square] = static_cast<int8_t>(slot);
    board->piece_list_len[colour] = static_cast<uint8_t>(len + 1);
    board->piece_list[colour][len + 1] = 0;
    board->piece_at[square] = static_cast<uint8_t>(piece);
    ++board->kind_count[PieceTo12[piece]];
    board->key ^= hash_piece_key(piece, square);
}

// Moves a piece to an empty square, keeping its place in the list.
static void square_move(board_t* board, int from, int to) {
    int piece = board->piece_at[from];
    int slot = board->slot_of[from];
    board->piece_list[piece_colour(piece)][slot] = static_cast<uint8_t>(to);
    board->slot_of[to] = static_cast<int8_t>(slot);
    // The slot goes to the new square before the old one is marked unused; from and to must
    // differ, or the piece would erase itself here.
    board->slot_of[from] = -1;
    board->piece_at[to] = static_cast<uint8_t>(piece);
    board->piece_at[from] = PieceNone;
    board->key ^= hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
}

// Settles turn, rights, en passant and counters first, then moves the pieces. The piece, the
// captured piece and the old en passant target are read into locals beforehand, since the later
// steps overwrite them.
void move_do(board_t* board, int move) {
    int me = board->side_to_move, opp = colour_opp(me);
    int from = move_from(move), to = move_to(move);
    int piece = board->piece_at[from];
    int captured = board->piece_at[to];
    bool castle = colour_equal(captured, me);

    board->side_to_move = static_cast<int8_t>(opp);
    // The same constant is mixed in on every move, so it enters the key after one move and cancels
    // out after the next.
    board->key ^= hash_turn_key(White);

    // Flags are taken before and after the rights change, so the castling part of the key is
    // swapped just when a right was really lost.
    int old_flags = board_flags(board);
    if (piece_is_king(piece)) {
        board->castle_rook[me][SideH] = 0;
        board->castle_rook[me][SideA] = 0;
    }
    // A right ends when its rook leaves its square or is captured there; 0 stands for no right. A
    // rook taking a rook can end one right on both sides in the same move.
    for (int side = SideH; side <= SideA; ++side) {
        if (board->castle_rook[me][side] == from) board->castle_rook[me][side] = 0;
        if (board->castle_rook[opp][side] == to) board->castle_rook[opp][side] = 0;
    }
    int new_flags = board_flags(board);
    if (new_flags != old_flags)
        board->key ^= hash_castle_key(old_flags) ^ hash_castle_key(new_flags);

    int ep = board->ep_target;
    if (ep != 0) {
        board->key ^= hash_ep_key(ep);
        board->ep_target = 0;
    }
    // Neighbouring ranks are 16 apart, so a difference of 32 is a double step, and the target is
    // the square between, from + 16 or from - 16. It is set just when an enemy pawn stands beside
    // the destination, which keeps the key equal for positions where no pawn could use it.
    if (piece_is_pawn(piece) && (to - from == 32 || to - from == -32)) {
        int pawn_opp = piece_pawn_opp(piece);
        if (board->piece_at[to - 1] == pawn_opp || board->piece_at[to + 1] == pawn_opp) {
            board->ep_target = static_cast<uint8_t>((from + to) / 2);
            board->key ^= hash_ep_key(board->ep_target);
        }
    }

    ++board->halfmove_clock;
    if (piece_is_pawn(piece)) board->halfmove_clock = 0;
    if (colour_is_black(me)) ++board->fullmove_number;

    if (castle) {
        int rank = colour_is_white(me) ? 0 : 7;
        bool h_side = square_file(to) > square_file(from);
        int king_to = square_make(h_side ? 6 : 2, rank);
        int rook_to = square_make(h_side ? 5 : 3, rank);
        // Read before square_clear wipes it. With the rook at slot 3 of 5 entries, clearing moves
        // entry 4 into slot 3, and square_set sends it back to 4, so the list order survives.
        int rook_slot = board->slot_of[to];
        int rook = captured;
        // The rook is lifted first because the king may land on its square, and the king moves
        // before the rook is put down because rook_to may be the king's origin.
        square_clear(board, to);
        if (king_to != from) square_move(board, from, king_to);
        square_set(board, rook_to, rook, rook_slot);
        return;
    }

    // Uses the saved target, as the board's own was cleared above. The destination is empty here,
    // so the captured pawn is removed from another square.
    if (piece_is_pawn(piece) && to == ep && ep != 0) {
        square_clear(board, square_ep_dual(to));
        board->halfmove_clock = 0;
    } else if (captured != PieceNone) {
        square_clear(board, to);
        board->halfmove_clock = 0;
    }
    if (move_is_promote(move)) {
        // The new piece takes over the pawn's place in the list, so the slot must be read before
        // the pawn is cleared.
        int slot = board->slot_of[from];
        square_clear(board, from);
        square_set(board, to, move_promote_hack(move) | me, slot);
    } else {
        square_move(board, from, to);
    }
}

} // namespace adapter
