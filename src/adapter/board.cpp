// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's position record.
#include "board.h"

#include <cstring>
#include <initializer_list>

#include "attack.h"
#include "fen.h"
#include "hash.h"
#include "util.h"

namespace adapter {

// Builds, checks, compares and logs the position record. The squares in piece_at are the source;
// board_init_list derives the lists, slots, counts and key from them. A board set up by hand
// therefore goes through board_clear, then the squares, then board_init_list. Code that later
// changes a square must keep the derived fields in step, which board_is_ok can confirm except for
// the key.
const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

bool board_is_ok(const board_t* board) {
    if (board == nullptr) return false;
    if (!colour_is_ok(board->side_to_move)) return false;
    int count[Piece12Nb] = {};
    for (int sq = 0; sq < SquareNb; ++sq) {
        int piece = board->piece_at[sq];
        if (!square_is_ok(sq)) {
            if (piece != PieceEdge || board->slot_of[sq] != -1) return false;
            continue;
        }
        if (piece == PieceNone) {
            if (board->slot_of[sq] != -1) return false;
            continue;
        }
        if (!piece_is_ok(piece)) return false;
        ++count[PieceTo12[piece]];
        int colour = piece_colour(piece);
        int slot = board->slot_of[sq];
        // The range test comes first because slot indexes piece_list on the next line.
        if (slot < 0 || slot >= board->piece_list_len[colour]) return false;
        if (board->piece_list[colour][slot] != sq) return false;
    }
    for (int colour = Black; colour <= White; ++colour) {
        int len = board->piece_list_len[colour];
        if (len >= PieceListSize || board->piece_list[colour][len] != 0) return false;
        // An empty list passes, but a list with entries must start with a king, since king_pos
        // reads slot 0 without looking at the piece.
        if (len > 0 && !piece_is_king(board->piece_at[board->piece_list[colour][0]])) return false;
    }
    for (int i = 0; i < Piece12Nb; ++i) {
        if (count[i] != board->kind_count[i]) return false;
    }
    return true;
}

// The result has no pieces and a key of 0; the key is not computed here.
void board_clear(board_t* board) {
    std::memset(board, 0, sizeof(*board));
    for (int sq = 0; sq < SquareNb; ++sq) {
        board->piece_at[sq] = PieceEdge;
        // The zero left by memset would be a valid slot, the king's, so "no slot" has to be
        // written as -1.
        board->slot_of[sq] = -1;
    }
    for (int i = 0; i < 64; ++i) board->piece_at[SquareFrom64[i]] = PieceNone;
}

static void list_append(board_t* board, int colour, int sq) {
    int len = board->piece_list_len[colour];
    // The last of the 32 places is kept for the end mark, so a colour can fill slots 0 to 30.
    if (len >= PieceListSize - 1) my_fatal("board_init_list(): too many pieces\n");
    board->piece_list[colour][len] = static_cast<uint8_t>(sq);
    // slot_of is the inverse of piece_list: looking up a piece's slot and then that list entry
    // leads back to its square.
    board->slot_of[sq] = static_cast<int8_t>(len);
    board->piece_list_len[colour] = static_cast<uint8_t>(len + 1);
    ++board->kind_count[PieceTo12[board->piece_at[sq]]];
}

void board_init_list(board_t* board) {
    for (int sq = 0; sq < SquareNb; ++sq) board->slot_of[sq] = -1;
    std::memset(board->piece_list, 0, sizeof(board->piece_list));
    std::memset(board->piece_list_len, 0, sizeof(board->piece_list_len));
    std::memset(board->kind_count, 0, sizeof(board->kind_count));
    // Each colour is scanned twice, first for its king and then for the rest, so the king gets
    // slot 0 wherever it stands. The other pieces follow in SquareFrom64 order.
    for (int colour : {White, Black}) {
        for (int i = 0; i < 64; ++i) {
            int sq = SquareFrom64[i];
            int piece = board->piece_at[sq];
            if (piece_is_king(piece) && piece_colour(piece) == colour)
                list_append(board, colour, sq);
        }
        for (int i = 0; i < 64; ++i) {
            int sq = SquareFrom64[i];
            int piece = board->piece_at[sq];
            if (piece_is_ok(piece) && !piece_is_king(piece) && piece_colour(piece) == colour) {
                list_append(board, colour, sq);
            }
        }
        board->piece_list[colour][board->piece_list_len[colour]] = 0;
    }
    // Computed last, from the record as it stands now; a field the hash covers has to be set
    // before this call.
    board->key = hash_key(board);
}

void board_start(board_t* board) {
    board_from_fen(board, StartFen);
}

// The record holds no pointers, so a byte copy is complete and the two boards share nothing.
void board_copy(board_t* dst, const board_t* src) {
    std::memcpy(dst, src, sizeof(*dst));
}

// Lists and key are left out as well: two boards with the same pieces in a different list order
// are still equal.
bool board_equal(const board_t* a, const board_t* b) {
    return std::memcmp(a->piece_at, b->piece_at, sizeof(a->piece_at)) == 0 &&
           a->side_to_move == b->side_to_move &&
           std::memcmp(a->castle_rook, b->castle_rook, sizeof(a->castle_rook)) == 0 &&
           a->ep_target == b->ep_target;
}

// Only whether a rook square is set counts, not which one. White with both rights and Black with
// only the h side give 1 + 2 + 4 = 7.
int board_flags(const board_t* board) {
    int flags = 0;
    if (board->castle_rook[White][SideH] != 0) flags |= FlagsWhiteKingSide;
    if (board->castle_rook[White][SideA] != 0) flags |= FlagsWhiteQueenSide;
    if (board->castle_rook[Black][SideH] != 0) flags |= FlagsBlackKingSide;
    if (board->castle_rook[Black][SideA] != 0) flags |= FlagsBlackQueenSide;
    return flags;
}

// For a colour with an empty list this reads the end mark, which is how callers get 0.
int king_pos(const board_t* board, int colour) {
    return board->piece_list[colour][0];
}

bool board_is_check(const board_t* board) {
    return is_in_check(board, board->side_to_move);
}

void board_disp(const board_t* board) {
    char fen[256];
    if (!board_to_fen(board, fen, sizeof(fen))) return;
    my_log("KORBIDEX %s\n", fen);
    my_log("KORBIDEX\n");
    // Ranks run from 7 down to 0 so that White's side is at the bottom; a row takes 16 characters
    // and the terminator.
    for (int rank = 7; rank >= 0; --rank) {
        char row[32];
        int len = 0;
        for (int file = 0; file < 8; ++file) {
            int piece = board->piece_at[square_make(file, rank)];
            row[len++] = piece == PieceNone ? '-' : static_cast<char>(piece_to_char(piece));
            row[len++] = ' ';
        }
        row[len] = '\0';
        my_log("KORBIDEX %s\n", row);
    }
    my_log("KORBIDEX\n");
    my_log("KORBIDEX %s to play\n", colour_is_white(board->side_to_move) ? "white" : "black");
    my_log("KORBIDEX\n");
}

} // namespace adapter
