// SPDX-License-Identifier: GPL-3.0-or-later
// Standard algebraic notation.
#include "san.h"

#include <cctype>
#include <cstring>

#include "attack.h"
#include "list.h"
#include "move.h"
#include "move_gen.h"
#include "move_legal.h"

namespace adapter {

// Letter of each promotion code in SAN.
static constexpr char PromoteChar[] = "?NBRQ";

// Promotion code of an upper-case letter, -1 for others.
static int promote_from_char(int c) {
    switch (c) {
    case 'N': return PromoteKnight;
    case 'B': return PromoteBishop;
    case 'R': return PromoteRook;
    case 'Q': return PromoteQueen;
    default: return -1;
    }
}

bool move_to_san(int move, const board_t* board, char string[], int size) {
    // The longest texts, such as Qa1xb2+ or exd8=Q+, take seven characters plus the terminator, so
    // this one test covers every write below.
    if (size < SanSize) return false;
    int from = move_from(move), to = move_to(move);
    int piece = move_piece(move, board);
    int len = 0;

    if (move_is_castle(move, board)) {
        // A castling move is stored as king takes own rook, so the destination is the rook's
        // square and its side of the king tells short from long.
        const char* castle = square_file(to) > square_file(from) ? "O-O" : "O-O-O";
        len = static_cast<int>(std::strlen(castle));
        std::memcpy(string, castle, static_cast<size_t>(len));
    } else {
        bool capture = move_is_capture(move, board);
        if (piece_is_pawn(piece)) {
            if (capture) string[len++] = static_cast<char>(file_to_char(square_file(from)));
        } else {
            string[len++] = static_cast<char>(std::toupper(piece_to_char(piece)));
            // Disambiguation among the legal moves of pieces of this kind to this square.
            list_t list;
            // Legal moves are used so that a pinned twin, which cannot move there, forces no extra
            // letter.
            gen_legal_moves(&list, board);
            // The counts include the move itself, so 1 means no rival. Knights on b1 and f3 that
            // both reach d2 give same 2 and same_file 1, hence Nbd2; rooks on a1 and a5 that both
            // reach a3 give same_file 2 and same_rank 1, hence R1a3.
            int same = 0, same_file = 0, same_rank = 0;
            for (int i = 0; i < list_size(&list); ++i) {
                int other = list_move(&list, i);
                int other_from = move_from(other);
                if (move_to(other) != to || board->piece_at[other_from] != piece) continue;
                ++same;
                if (square_file(other_from) == square_file(from)) ++same_file;
                if (square_rank(other_from) == square_rank(from)) ++same_rank;
            }
            if (same > 1) {
                if (same_file == 1) {
                    string[len++] = static_cast<char>(file_to_char(square_file(from)));
                } else if (same_rank == 1) {
                    string[len++] = static_cast<char>(rank_to_char(square_rank(from)));
                } else {
                    string[len++] = static_cast<char>(file_to_char(square_file(from)));
                    string[len++] = static_cast<char>(rank_to_char(square_rank(from)));
                }
            }
        }
        if (capture) string[len++] = 'x';
        string[len++] = static_cast<char>(file_to_char(square_file(to)));
        string[len++] = static_cast<char>(rank_to_char(square_rank(to)));
        if (move_is_promote(move)) {
            string[len++] = '=';
            // A code above PromoteQueen falls back to PromoteNone, which keeps the index inside
            // PromoteChar.
            string[len++] =
                PromoteChar[move_promote_code(move) <= PromoteQueen ? move_promote_code(move)
                                                                    : PromoteNone];
        }
    }

    // Mate is tested first because a mating move also gives check and would otherwise get a plus
    // sign.
    if (move_is_mate(move, board)) {
        string[len++] = '#';
    } else if (move_is_check(move, board)) {
        string[len++] = '+';
    }
    string[len] = '\0';
    return true;
}

// King moves of two files or more along the rank are castling: king takes own rook.
static int castle_destination(const board_t* board, int from, int to) {
    // With the king on e1, g1 is distance 2 and becomes the SideH rook square, while c1 is -2 and
    // becomes the SideA one. The result is 0 when castle_rook holds no rook for that side, and the
    // caller turns that into MoveNone.
    if (!piece_is_king(board->piece_at[from]) || square_rank(from) != square_rank(to)) return to;
    int distance = square_file(to) - square_file(from);
    if (distance < 2 && distance > -2) return to;
    return board->castle_rook[board->side_to_move][distance > 0 ? SideH : SideA];
}

int move_from_san(const char string[], const board_t* board) {
    int me = board->side_to_move;
    int end = static_cast<int>(std::strlen(string));
    // Just one mark is dropped; a second one would stand where the destination rank is expected
    // and make the text fail.
    if (end > 0 && (string[end - 1] == '+' || string[end - 1] == '#')) --end;

    // Castling, capital O only; read as king takes own rook.
    if ((end == 3 && std::strncmp(string, "O-O", 3) == 0) ||
        (end == 5 && std::strncmp(string, "O-O-O", 5) == 0)) {
        int rook = board->castle_rook[me][end == 3 ? SideH : SideA];
        return rook != 0 ? move_make(king_pos(board, me), rook) : MoveNone;
    }

    // The template, filled from both ends; begin and end never cross, so a
    // character is read for one entry at most.
    int piece = '?', from_file = -1, from_rank = -1, to_file = -1, to_rank = -1;
    int promote = PromoteNone;
    int begin = 0;
    // Only capitals count here, so the b of bxc3 stays in place to be read as a source file.
    if (begin < end && char_is_piece(string[begin])) piece = string[begin++];
    // Either case is accepted at this end, since a destination ends in a digit and a final letter
    // can only be a promotion: both e8=Q and e7e8q work.
    if (begin < end && char_is_piece(std::toupper(static_cast<unsigned char>(string[end - 1])))) {
        promote = promote_from_char(std::toupper(static_cast<unsigned char>(string[--end])));
        if (promote < 0) return MoveNone; // a king or pawn is no promotion
        if (begin < end && string[end - 1] == '=') --end;
    }
    // The destination is taken from the back, before any source hint, so that a lone square is
    // never mistaken for a source. In Nbxd2 the N goes first, then 2 and d give the destination,
    // the x is dropped and b remains as from_file.
    if (begin < end && char_is_rank(string[end - 1])) to_rank = rank_from_char(string[--end]);
    if (begin < end && char_is_file(string[end - 1])) to_file = file_from_char(string[--end]);
    // Drops the letter of a captured piece, as in NxBd5; it stands after the x, so it has to go
    // first when reading backwards.
    if (begin < end && char_is_piece(string[end - 1])) --end;
    if (begin < end && (string[end - 1] == 'x' || string[end - 1] == '-')) --end;
    if (begin < end && char_is_file(string[begin])) from_file = file_from_char(string[begin++]);
    if (begin < end && char_is_rank(string[begin])) from_rank = rank_from_char(string[begin++]);

    if (to_file < 0 || to_rank < 0) return MoveNone;
    int to = square_make(to_file, to_rank);

    // A full source square needs no search. This is also where a king move written as e1g1 is
    // turned into king takes rook.
    if (from_file >= 0 && from_rank >= 0) {
        int from = square_make(from_file, from_rank);
        to = castle_destination(board, from, to);
        return to != 0 ? move_make(from, to, promote) : MoveNone;
    }

    if (piece == '?' && from_file < 0) {
        // A pawn push: one square behind the destination, or two from the start.
        if (board->piece_at[to] != PieceNone) return MoveNone;
        // One rank is 16 squares. For White's e4, square 88, the first try is e3 at 72; if that is
        // empty and the destination is on the side's fourth rank, e2 at 56 is tried. A pawn on e3
        // therefore wins over one on e2.
        int back = colour_is_white(me) ? -16 : 16;
        int from = to + back;
        if (board->piece_at[from] == PieceNone && square_side_rank(to, me) == 3) from += back;
        if (board->piece_at[from] != piece_make_pawn(me)) return MoveNone;
        return move_make(from, to, promote);
    }

    if (piece == '?') piece = 'P'; // a pawn capture such as exd5
    int found = MoveNone;
    // The list ends with a zero square. Each piece must match the letter, attack the destination
    // and agree with any source hint to become a candidate.
    for (const uint8_t* p = board->piece_list[me]; *p != 0; ++p) {
        int from = *p;
        int code = board->piece_at[from];
        if (std::toupper(piece_to_char(code)) != piece) continue;
        if (!piece_attack(board, code, from, to)) continue;
        if (from_file >= 0 && square_file(from) != from_file) continue;
        if (from_rank >= 0 && square_rank(from) != from_rank) continue;
        // Skipping pinned pieces keeps the reader in step with move_to_san, which leaves out the
        // source hint when the only rival cannot legally move.
        if (is_pinned(board, from, to, me)) continue;
        // With free knights on b1 and f3, Nd2 yields MoveNone instead of an arbitrary choice; Nbd2
        // passes because the file test skips f3.
        if (found != MoveNone) return MoveNone; // ambiguous
        found = move_make(from, to, promote);
    }
    return found;
}

} // namespace adapter
