// SPDX-License-Identifier: GPL-3.0-or-later
// Making and unmaking moves. Every derived field is updated incrementally; the
// undo record saves what cannot be recomputed cheaply.
#include "move_do.h"

#include "hash.h"
#include "move.h"
#include "pst.h"

namespace engine {

// Holds zeros until move_do_init() runs, and with zeros any move would wipe out all castling
// rights.
int CastleMask[SquareNb];

namespace {

inline int pawn_bit(int square, int colour) {
    return 1 << (square_rank_for(square, colour) - Rank1);
}

// Empties the cell and takes the piece out of its list, closing the gap.
void square_clear(board_t* board, int square, int piece, bool update) {
    // With `update` false, only the cells, lists, counts and pawn bits change; move_undo uses this
    // because it copies the sums and keys back from the undo record.
    const int colour = piece_colour(piece);
    const int index = board->list_index[square];
    board->square[square] = Empty;
    board->list_index[square] = -1;

    if (piece_is_pawn(piece)) {
        int* list = board->pawn_list[colour];
        const int size = --board->pawn_count[colour];
        // Later entries move down one slot, so the list keeps its order. Removing index 2 of four
        // entries gives size 3: entry 3 goes to slot 2 and slot 3 becomes the ending 0.
        for (int i = index; i < size; ++i) {
            list[i] = list[i + 1];
            board->list_index[list[i]] = i;
        }
        list[size] = 0;
        // XOR toggles the bit: here it goes off, in square_set on. It stays right as long as each
        // pawn is added and removed exactly once.
        board->pawn_file_bits[colour][square_file(square)] ^= pawn_bit(square, colour);
    } else {
        int* list = board->piece_list[colour];
        const int size = --board->piece_count[colour];
        for (int i = index; i < size; ++i) {
            list[i] = list[i + 1];
            board->list_index[list[i]] = i;
        }
        list[size] = 0;
    }
    board->total_count--;
    const int piece12 = PieceTo12[piece];
    // The count after removal is the number of the piece removed, counting from 0. square_set uses
    // the count before adding, so both pick the same material entry and the XORs cancel: dropping
    // from two knights to one uses entry 1, as does going from one to two.
    const int count = --board->kind_count[piece12];

    if (update) {
        const int sq64 = SquareTo64[square];
        board->opening -= Pst[piece12][sq64][Opening];
        board->endgame -= Pst[piece12][sq64][Endgame];
        const uint64_t key = hash_piece_key(piece, square);
        board->key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
        board->material_key ^= hash_material_entry(piece12, count);
    }
}

// Puts the piece on the empty cell and into its list at `index`.
void square_set(board_t* board, int square, int piece, int index, bool update) {
    const int colour = piece_colour(piece);
    board->square[square] = piece;

    if (piece_is_pawn(piece)) {
        int* list = board->pawn_list[colour];
        const int size = board->pawn_count[colour]++;
        // Runs from the end so that no entry is overwritten before it is copied. An index equal to
        // the size appends; a smaller one reopens the gap that square_clear closed, which is how
        // undo restores the old order.
        for (int i = size; i > index; --i) {
            list[i] = list[i - 1];
            board->list_index[list[i]] = i;
        }
        list[size + 1] = 0;
        list[index] = square;
        board->pawn_file_bits[colour][square_file(square)] ^= pawn_bit(square, colour);
    } else {
        int* list = board->piece_list[colour];
        const int size = board->piece_count[colour]++;
        for (int i = size; i > index; --i) {
            list[i] = list[i - 1];
            board->list_index[list[i]] = i;
        }
        list[size + 1] = 0;
        list[index] = square;
    }
    board->list_index[square] = index;
    board->total_count++;
    const int piece12 = PieceTo12[piece];
    const int count = board->kind_count[piece12]++;

    if (update) {
        const int sq64 = SquareTo64[square];
        board->opening += Pst[piece12][sq64][Opening];
        board->endgame += Pst[piece12][sq64][Endgame];
        const uint64_t key = hash_piece_key(piece, square);
        board->key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
        board->material_key ^= hash_material_entry(piece12, count);
    }
}

// Moves the piece to an empty cell, keeping its place in its list.
void square_move(board_t* board, int from, int to, int piece, bool update) {
    const int colour = piece_colour(piece);
    // Reusing the slot keeps the list order unchanged by a plain move, so moving back restores it
    // with no shifting. Counts and the material key are not affected.
    const int index = board->list_index[from];
    board->square[from] = Empty;
    board->list_index[from] = -1;
    board->square[to] = piece;
    board->list_index[to] = index;

    if (piece_is_pawn(piece)) {
        board->pawn_list[colour][index] = to;
        board->pawn_file_bits[colour][square_file(from)] ^= pawn_bit(from, colour);
        board->pawn_file_bits[colour][square_file(to)] ^= pawn_bit(to, colour);
    } else {
        board->piece_list[colour][index] = to;
    }

    if (update) {
        const int piece12 = PieceTo12[piece];
        const int from64 = SquareTo64[from], to64 = SquareTo64[to];
        board->opening += Pst[piece12][to64][Opening] - Pst[piece12][from64][Opening];
        board->endgame += Pst[piece12][to64][Endgame] - Pst[piece12][from64][Endgame];
        const uint64_t key = hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
        board->key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
    }
}

// Rook cells of a castling move, by the king's destination.
inline void castle_rook(int king_to, int* rook_from, int* rook_to) {
    // Anything but the first three destinations is taken as C8, so the caller must pass the king's
    // destination of a real castling move.
    switch (king_to) {
    case G1: *rook_from = H1, *rook_to = F1; break;
    case C1: *rook_from = A1, *rook_to = D1; break;
    case G8: *rook_from = H8, *rook_to = F8; break;
    default: *rook_from = A8, *rook_to = D8; break;
    }
}

} // namespace

void move_do_init() {
    // Starts with all four rights kept; the king and rook home cells then drop theirs. As move_do
    // applies the masks of both origin and destination, a rook going from a1 to take on a8 ends
    // the queen-side right of both sides.
    for (int& m : CastleMask) m = 0xF;
    CastleMask[E1] &= ~(FlagsWhiteKingCastle | FlagsWhiteQueenCastle);
    CastleMask[H1] &= ~FlagsWhiteKingCastle;
    CastleMask[A1] &= ~FlagsWhiteQueenCastle;
    CastleMask[E8] &= ~(FlagsBlackKingCastle | FlagsBlackQueenCastle);
    CastleMask[H8] &= ~FlagsBlackKingCastle;
    CastleMask[A8] &= ~FlagsBlackQueenCastle;
}

// Saves the old state, updates turn, rights, en passant and clock, then removes the captured piece
// before placing the mover, because square_move and square_set expect an empty cell.
void move_do(board_t* board, int move, undo_t* undo) {
    const int me = board->turn;
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->square[from];

    // The other capture fields are filled in only for a capture, and pawn_index only for a
    // promotion; move_undo reads them under the same conditions.
    undo->capture = false;
    undo->turn = me;
    undo->castle_flags = board->castle_flags;
    undo->ep_square = board->ep_square;
    undo->halfmove_clock = board->halfmove_clock;
    undo->recapture_square = board->recapture_square;
    undo->opening = board->opening;
    undo->endgame = board->endgame;
    undo->key = board->key;
    undo->pawn_key = board->pawn_key;
    undo->material_key = board->material_key;

    // A full stack keeps only the keys the repetition test can still reach.
    if (board->stack_size >= StackSize) board_trim_stack(board);
    // Pushed before the key changes, so the stack holds the position that the move leaves.
    board->key_stack[board->stack_size++] = board->key;

    board->turn = colour_opp(me);
    board->key ^= Random64[RandomTurn];

    const int flags = board->castle_flags & CastleMask[from] & CastleMask[to];
    // The XOR of old and new flags is the set of rights just lost, as the masks can only remove
    // rights.
    board->key ^= Castle64[flags ^ board->castle_flags];
    board->castle_flags = flags;

    // The old en-passant key must come out before the square is overwritten, or it would stay in
    // the key for good.
    if (board->ep_square != SquareNone) {
        board->key ^= hash_ep_key(board->ep_square);
        board->ep_square = SquareNone;
    }

    if (piece_is_pawn(piece)) {
        board->halfmove_clock = 0;
        const int delta = to - from;
        // One rank is 16 cells, so 32 is a double step either way.
        if (delta == 32 || delta == -32) {
            const int opp_pawn = pawn_opp(piece);
            // The cell is recorded, and hashed, only when an enemy pawn stands beside the arrival
            // cell. After e2-e4 with a black pawn on d4 it is e3, the midpoint; with no such pawn
            // the key is the same as if no double step had been made.
            if (board->square[to - 1] == opp_pawn || board->square[to + 1] == opp_pawn) {
                board->ep_square = (from + to) / 2;
                board->key ^= hash_ep_key(board->ep_square);
            }
        }
    } else {
        board->halfmove_clock++;
    }

    board->recapture_square = SquareNone;

    // En passant takes a pawn one rank from the destination, on the same file; flipping the bit
    // worth 16 finds it, as from e3 to e4.
    const int capture_square = move_is_en_passant(move) ? to ^ 16 : to;
    const int captured = board->square[capture_square];
    if (captured != Empty) {
        undo->capture = true;
        undo->capture_square = capture_square;
        undo->capture_piece = captured;
        // Read before square_clear, which resets the entry to -1.
        undo->capture_index = board->list_index[capture_square];
        square_clear(board, capture_square, captured, true);
        board->halfmove_clock = 0;
        board->recapture_square = to;
    }

    // The pawn leaves one list and the new piece joins another, so the pawn's slot is saved for
    // undo.
    if (move_is_promote(move)) {
        undo->pawn_index = board->list_index[from];
        square_clear(board, from, piece, true);
        const int promoted = move_promote(move);
        const int* list = board->piece_list[me];
        // Finds the slot from the end, passing pieces of lower code, so the list stays in
        // descending order. An equal code stops the search: a second queen goes right behind the
        // first.
        int index = board->piece_count[me];
        while (index > 0 && board->square[list[index - 1]] < promoted) --index;
        square_set(board, to, promoted, index, true);
        board->recapture_square = to;
    } else {
        square_move(board, from, to, piece, true);
    }

    if (move_is_castle(move)) {
        int rook_from, rook_to;
        castle_rook(to, &rook_from, &rook_to);
        square_move(board, rook_from, rook_to, board->square[rook_from], true);
    }
}

// Takes the moves back in reverse. The move must be the last one played, with its own undo record,
// since list slots and the key stack are restored on that basis.
void move_undo(board_t* board, int move, const undo_t* undo) {
    const int me = undo->turn;
    const int from = move_from(move);
    const int to = move_to(move);
    // For a promotion this is the new piece, not the pawn; the pawn is rebuilt from the side that
    // moved.
    const int piece = board->square[to];

    if (move_is_promote(move)) {
        square_clear(board, to, piece, false);
        square_set(board, from, PawnMake[me], undo->pawn_index, false);
    } else if (move_is_castle(move)) {
        int rook_from, rook_to;
        castle_rook(to, &rook_from, &rook_to);
        square_move(board, rook_to, rook_from, board->square[rook_to], false);
        square_move(board, to, from, piece, false);
    } else {
        square_move(board, to, from, piece, false);
    }

    // Comes after the mover has left, since on an ordinary capture both share the destination
    // cell. The saved index puts the piece back in its old slot.
    if (undo->capture)
        square_set(board, undo->capture_square, undo->capture_piece, undo->capture_index, false);

    board->turn = undo->turn;
    board->castle_flags = undo->castle_flags;
    board->ep_square = undo->ep_square;
    board->halfmove_clock = undo->halfmove_clock;
    board->recapture_square = undo->recapture_square;
    board->opening = undo->opening;
    board->endgame = undo->endgame;
    board->key = undo->key;
    board->pawn_key = undo->pawn_key;
    board->material_key = undo->material_key;
    board->stack_size--;
}

// Passes the turn without touching pieces, castling rights, sums or the pawn and material keys.
// Those undo fields stay unset, so the record suits move_undo_null but not move_undo.
void move_do_null(board_t* board, undo_t* undo) {
    undo->turn = board->turn;
    undo->ep_square = board->ep_square;
    undo->halfmove_clock = board->halfmove_clock;
    undo->recapture_square = board->recapture_square;
    undo->key = board->key;

    if (board->stack_size >= StackSize) board_trim_stack(board);
    board->key_stack[board->stack_size++] = board->key;

    board->turn = colour_opp(board->turn);
    board->key ^= Random64[RandomTurn];
    if (board->ep_square != SquareNone) {
        board->key ^= hash_ep_key(board->ep_square);
        board->ep_square = SquareNone;
    }
    // The repetition test must not look back across a null move.
    board->halfmove_clock = 0;
    board->recapture_square = SquareNone;
}

void move_undo_null(board_t* board, const undo_t* undo) {
    board->turn = undo->turn;
    board->ep_square = undo->ep_square;
    board->halfmove_clock = undo->halfmove_clock;
    board->recapture_square = undo->recapture_square;
    board->key = undo->key;
    // Drops the key pushed by move_do_null; the pairs must nest like those of move_do and
    // move_undo.
    board->stack_size--;
}

} // namespace engine
