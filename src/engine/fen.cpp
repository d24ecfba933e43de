// SPDX-License-Identifier: GPL-3.0-or-later
// FEN reading and writing for the engine's board.
#include "fen.h"

#include <cstdio>

#include "util.h"

namespace engine {

namespace {

// A half-move clock this large already means a draw many times over; capping it
// keeps the number meaningful without integer overflow.
constexpr int ClockMax = 1000000;

// Takes an int so that a negative char is simply not a digit, where the library's isdigit() would
// have undefined behaviour.
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Keeps the en-passant cell only when a pawn of the side to move can take.
int ep_square_if_capturable(const board_t* board, int square) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    // With White to move and e6 as the target, one White pawn step back gives e5, where the Black
    // pawn must now stand.
    const int passed = square - PawnMoveInc[me]; // the pawn that made the double step
    if (board->square[square] != Empty) return SquareNone;
    if (board->square[passed] != PawnMake[opp]) return SquareNone;
    // For a pawn on the a or h file one of these neighbours lies beyond the edge, so the board
    // array needs border cells that never equal a pawn.
    if (board->square[passed - 1] != PawnMake[me] && board->square[passed + 1] != PawnMake[me])
        return SquareNone;
    return square;
}

} // namespace

// Reads the fields strictly left to right, and `pos` moves on only after a character is accepted.
// The board is cleared first and filled along the way, so after a false result it holds a partial
// position and must not be used.
bool board_try_from_fen(board_t* board, const char fen[], int* bad_pos) {
    int pos = 0;
    *bad_pos = -1;
    // Captures `pos` by reference, so each refusal reports the character being looked at when it
    // is called.
    auto refuse = [&]() {
        *bad_pos = pos;
        return false;
    };

    board_clear(board);

    for (int rank = Rank8; rank >= Rank1; --rank) {
        for (int file = FileA; file <= FileH;) {
            const int c = fen[pos];
            if (c >= '1' && c <= '8') {
                const int run = c - '0';
                // Refuses a run that would leave the rank before `file` moves: after five men, '4'
                // would give 9 files.
                if (file + run > FileH + 1) return refuse();
                file += run;
            } else {
                const int piece = piece_from_char(c);
                if (piece == Empty) return refuse();
                board->square[square_make(file, rank)] = piece;
                ++file;
            }
            ++pos;
        }
        // The last rank must be followed by a space, so a placement field on its own is refused.
        if (fen[pos] != (rank > Rank1 ? '/' : ' ')) return refuse();
        ++pos;
    }

    switch (fen[pos]) {
    case 'w': board->turn = White; break;
    case 'b': board->turn = Black; break;
    default: return refuse();
    }
    ++pos;
    if (fen[pos] != ' ') return refuse();
    ++pos;

    if (fen[pos] == '-') {
        ++pos;
    } else {
        struct castle_t {
            char letter;
            int flag, king, king_square, rook, rook_square;
        };
        constexpr castle_t castles[4] = {
            {'K', FlagsWhiteKingCastle, WhiteKing, E1, WhiteRook, H1},
            {'Q', FlagsWhiteQueenCastle, WhiteKing, E1, WhiteRook, A1},
            {'k', FlagsBlackKingCastle, BlackKing, E8, BlackRook, H8},
            {'q', FlagsBlackQueenCastle, BlackKing, E8, BlackRook, A8},
        };
        // One pass over the table means the letters must come in KQkq order: "Kq" is read whole,
        // while "qK" stops after 'q' and fails the space test below.
        for (const castle_t& castle : castles) {
            if (fen[pos] != castle.letter) continue;
            // A right without its king and rook in place is dropped, not refused.
            if (board->square[castle.king_square] == castle.king &&
                board->square[castle.rook_square] == castle.rook)
                board->castle_flags |= castle.flag;
            ++pos;
        }
    }
    if (fen[pos] != ' ') return refuse();
    ++pos;

    if (fen[pos] == '-') {
        ++pos;
    } else {
        if (fen[pos] < 'a' || fen[pos] > 'h') return refuse();
        const int file = file_from_char(fen[pos]);
        ++pos;
        // The target lies behind the pawn that has just moved, so it is on rank 6 when White is to
        // move and on rank 3 when Black is.
        if (fen[pos] != (board->turn == White ? '6' : '3')) return refuse();
        const int square = square_make(file, rank_from_char(fen[pos]));
        ++pos;
        // Dropping a target that no pawn can use also keeps it out of hash_key(), so such a
        // position gets the same key as one written with '-'.
        board->ep_square = ep_square_if_capturable(board, square);
    }

    // The clock is optional, and whatever follows it, such as the move number, is not read.
    if (fen[pos] == ' ' && is_digit(fen[pos + 1])) {
        int clock = 0;
        // Digits past the cap are still consumed but no longer added. The largest value reached is
        // 999999 * 10 + 9, which fits an int and is then cut to ClockMax.
        for (++pos; is_digit(fen[pos]); ++pos)
            if (clock < ClockMax) clock = clock * 10 + (fen[pos] - '0');
        board->halfmove_clock = clock < ClockMax ? clock : ClockMax;
    }

    return board_try_init_list(board);
}

void board_from_fen(board_t* board, const char fen[]) {
    int bad_pos;
    if (board_try_from_fen(board, fen, &bad_pos)) return;
    if (bad_pos >= 0) my_fatal("board_from_fen(): bad FEN (pos=%d)\n", bad_pos);
    my_fatal("board_init_list(): illegal position\n");
}

// The text is built in a local buffer first, so `fen` is left untouched when the result is false.
// The move number is written as 1 whatever the game's length.
bool board_to_fen(const board_t* board, char fen[], int size) {
    char text[128];
    int n = 0;
    for (int rank = Rank8; rank >= Rank1; --rank) {
        int run = 0;
        for (int file = FileA; file <= FileH; ++file) {
            const int piece = board->square[square_make(file, rank)];
            if (piece == Empty) {
                ++run;
                continue;
            }
            // A run of empty cells is written before the man that ends it, or at the end of the
            // rank: a lone White king on the e file gives "4K3".
            if (run > 0) text[n++] = static_cast<char>('0' + run);
            run = 0;
            text[n++] = static_cast<char>(piece_to_char(piece));
        }
        if (run > 0) text[n++] = static_cast<char>('0' + run);
        text[n++] = rank > Rank1 ? '/' : ' ';
    }
    text[n++] = board->turn == White ? 'w' : 'b';
    text[n++] = ' ';
    if (board->castle_flags == FlagsNone) text[n++] = '-';
    if ((board->castle_flags & FlagsWhiteKingCastle) != 0) text[n++] = 'K';
    if ((board->castle_flags & FlagsWhiteQueenCastle) != 0) text[n++] = 'Q';
    if ((board->castle_flags & FlagsBlackKingCastle) != 0) text[n++] = 'k';
    if ((board->castle_flags & FlagsBlackQueenCastle) != 0) text[n++] = 'q';
    text[n++] = ' ';
    if (board->ep_square != SquareNone) {
        square_to_string(board->ep_square, text + n, 3);
        // Only the two characters count; the terminator written after them is overwritten by the
        // clock text.
        n += 2;
    } else {
        text[n++] = '-';
    }
    // At most 72 characters so far; the clock adds at most 11 more.
    const int written = std::snprintf(text + n, sizeof text - n, " %d 1", board->halfmove_clock);
    // snprintf() returns the length it wanted, so a value that reaches the room left means the
    // text was cut.
    if (written < 0 || written >= static_cast<int>(sizeof text) - n) return false;
    n += written;
    // `size` must also cover the terminator, which the copy below includes by running up to n.
    if (n >= size) return false;
    for (int i = 0; i <= n; ++i) fen[i] = text[i];
    return true;
}

} // namespace engine
