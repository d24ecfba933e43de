// SPDX-License-Identifier: GPL-3.0-or-later
// Positions in Forsyth-Edwards Notation.
#include "fen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "attack.h"
#include "option.h"
#include "util.h"

namespace adapter {

// Counters are clamped so that any position read can be written back in FenSize bytes.
constexpr int CounterMax = 9999;
constexpr int MenMax = 16;

[[noreturn]] static void fen_error(int pos) {
    my_fatal("board_from_fen(): bad FEN (pos=%d)\n", pos);
}

// Decimal number at fen[*pos], clamped to CounterMax.
static int read_counter(const char fen[], int* pos) {
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(fen[*pos]))) {
        value = value * 10 + (fen[*pos] - '0');
        if (value > CounterMax) value = CounterMax;
        ++*pos;
    }
    return value;
}

// The rook of colour on its first rank nearest to the corner of that side, between
// the corner and the king; 0 if there is none.
static int find_castle_rook(const board_t* board, int colour, int king, int side) {
    int rank = colour_is_white(colour) ? 0 : 7;
    if (king == 0 || square_rank(king) != rank) return 0;
    int rook = RookFlag | colour;
    int inc = side == SideH ? -1 : 1;
    for (int sq = square_make(side == SideH ? 7 : 0, rank); sq != king; sq += inc) {
        if (board->piece_at[sq] == rook) return sq;
    }
    return 0;
}

// A castling right is kept only where its king and rook stand on the first rank.
static void set_castle_file(board_t* board, int colour, int king, int file) {
    int rank = colour_is_white(colour) ? 0 : 7;
    int rook = square_make(file, rank);
    if (king == 0 || square_rank(king) != rank || board->piece_at[rook] != (RookFlag | colour)) {
        return;
    }
    int side = file > square_file(king) ? SideH : SideA;
    board->castle_rook[colour][side] = static_cast<uint8_t>(rook);
}

// An en-passant square is kept only where a pawn of the side to move can take.
static bool ep_is_possible(const board_t* board, int ep) {
    int me = board->side_to_move;
    if (square_side_rank(ep, me) != 5 || board->piece_at[ep] != PieceNone) return false;
    int forward = colour_is_white(me) ? 16 : -16;
    int victim = ep - forward; // the pawn that made the double step
    if (board->piece_at[victim] != piece_make_pawn(colour_opp(me))) return false;
    if (board->piece_at[ep + forward] != PieceNone) return false; // the square it came from
    int pawn = piece_make_pawn(me);
    return board->piece_at[victim - 1] == pawn || board->piece_at[victim + 1] == pawn;
}

// At most eight pawns, and no more extra pieces than promoted pawns: beyond
// that a position could have more moves than a move list holds.
static bool material_is_possible(const board_t* board, int colour) {
    auto count = [&](int type) { return board->kind_count[PieceTo12[type | colour]]; };
    int pawns = count(piece_type(piece_make_pawn(colour)));
    int extra = 0;
    const int start[4][2] = {{KnightFlag, 2}, {BishopFlag, 2}, {RookFlag, 2}, {QueenFlags, 1}};
    for (const auto& kind : start) {
        if (count(kind[0]) > kind[1]) extra += count(kind[0]) - kind[1];
    }
    return pawns <= 8 && extra <= 8 - pawns;
}

// The reader: -1 for a position read, otherwise the place of the first fault.
static int fen_read(board_t* board, const char fen[]) {
    board_clear(board);
    int pos = 0;
    int king[ColourNb] = {0, 0, 0};
    int men[ColourNb] = {0, 0, 0};

    // Piece placement, rank 8 first.
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file < FileNb) {
            int c = fen[pos];
            if (c >= '1' && c <= '8') {
                file += c - '0';
                if (file > FileNb) return pos;
            } else {
                int piece = piece_from_char(c);
                if (piece == PieceNone) return pos;
                int colour = piece_colour(piece);
                int sq = square_make(file, rank);
                if (piece_is_king(piece)) {
                    if (king[colour] != 0) return pos; // a second king of one colour
                    king[colour] = sq;
                }
                if (++men[colour] > MenMax) return pos;
                // The engine refuses a pawn where no pawn can stand.
                if (piece_is_pawn(piece) && (rank == 0 || rank == 7)) return pos;
                board->piece_at[sq] = static_cast<uint8_t>(piece);
                ++file;
            }
            ++pos;
        }
        if (fen[pos] != (rank > 0 ? '/' : ' ')) return pos;
        ++pos;
    }
    if (king[White] == 0 || king[Black] == 0) return pos - 1;

    // Side to move.
    if (fen[pos] == 'w') {
        board->side_to_move = White;
    } else if (fen[pos] == 'b') {
        board->side_to_move = Black;
    } else {
        return pos;
    }
    ++pos;
    if (fen[pos] != ' ') return pos;
    ++pos;

    // Castling: KQkq, or rook files for Chess960.
    if (fen[pos] == '-') {
        ++pos;
    } else {
        if (fen[pos] == ' ' || fen[pos] == '\0') return pos;
        for (; fen[pos] != ' ' && fen[pos] != '\0'; ++pos) {
            int c = static_cast<unsigned char>(fen[pos]);
            int colour = std::isupper(c) ? White : Black;
            int lower = std::tolower(c);
            if (lower == 'k' || lower == 'q') {
                int side = lower == 'k' ? SideH : SideA;
                int rook = find_castle_rook(board, colour, king[colour], side);
                if (rook != 0) board->castle_rook[colour][side] = static_cast<uint8_t>(rook);
            } else if (lower >= 'a' && lower <= 'h') {
                set_castle_file(board, colour, king[colour], lower - 'a');
            } else {
                return pos;
            }
        }
    }
    if (fen[pos] != ' ') return pos;
    ++pos;

    // En passant.
    if (fen[pos] == '-') {
        ++pos;
    } else {
        if (!char_is_file(fen[pos])) return pos;
        if (!char_is_rank(fen[pos + 1])) return pos + 1;
        int ep = square_make(file_from_char(fen[pos]), rank_from_char(fen[pos + 1]));
        if (ep_is_possible(board, ep)) board->ep_target = static_cast<uint8_t>(ep);
        pos += 2;
    }

    // Optional counters.
    board->halfmove_clock = 0;
    board->fullmove_number = 0;
    if (fen[pos] == ' ' && std::isdigit(static_cast<unsigned char>(fen[pos + 1]))) {
        ++pos;
        board->halfmove_clock = static_cast<uint16_t>(read_counter(fen, &pos));
        if (fen[pos] == ' ' && std::isdigit(static_cast<unsigned char>(fen[pos + 1]))) {
            ++pos;
            int number = read_counter(fen, &pos);
            board->fullmove_number = static_cast<uint16_t>(number > 0 ? number - 1 : 0);
        }
    }

    board_init_list(board);
    if (!material_is_possible(board, White) || !material_is_possible(board, Black)) {
        return pos;
    }
    // The side that is not to move in check: its king could be taken.
    if (is_in_check(board, colour_opp(board->side_to_move))) return pos;
    // No game reaches more than two checkers, and the engine refuses more.
    const int king_sq = king_pos(board, board->side_to_move);
    int checkers = 0;
    for (const uint8_t* p = board->piece_list[colour_opp(board->side_to_move)]; *p != 0; ++p)
        if (piece_attack(board, board->piece_at[*p], *p, king_sq)) ++checkers;
    if (checkers > 2) return pos;
    return -1;
}

bool board_from_fen(board_t* board, const char fen[]) {
    const int fault = fen_read(board, fen);
    if (fault >= 0) fen_error(fault);
    return true;
}

bool board_try_fen(board_t* board, const char fen[]) {
    return fen_read(board, fen) < 0;
}

bool board_to_fen(const board_t* board, char fen[], int size) {
    if (size < FenSize) return false;
    int pos = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < FileNb; ++file) {
            int piece = board->piece_at[square_make(file, rank)];
            if (piece == PieceNone) {
                ++empty;
                continue;
            }
            if (empty > 0) fen[pos++] = static_cast<char>('0' + empty);
            empty = 0;
            fen[pos++] = static_cast<char>(piece_to_char(piece));
        }
        if (empty > 0) fen[pos++] = static_cast<char>('0' + empty);
        if (rank > 0) fen[pos++] = '/';
    }
    fen[pos++] = ' ';
    fen[pos++] = colour_is_white(board->side_to_move) ? 'w' : 'b';
    fen[pos++] = ' ';

    bool chess960 = option_get_bool("Chess960");
    int start = pos;
    for (int colour : {White, Black}) {
        for (int side = SideH; side <= SideA; ++side) {
            int rook = board->castle_rook[colour][side];
            if (rook == 0) continue;
            int c = chess960 ? file_to_char(square_file(rook)) : (side == SideH ? 'k' : 'q');
            fen[pos++] = static_cast<char>(colour_is_white(colour) ? std::toupper(c) : c);
        }
    }
    if (pos == start) fen[pos++] = '-';
    fen[pos++] = ' ';

    if (board->ep_target != 0) {
        square_to_string(board->ep_target, fen + pos, size - pos);
        pos += 2;
    } else {
        fen[pos++] = '-';
    }

    // At most 81 characters so far; " 9999 9999" and the end mark fill FenSize.
    int halfmove = board->halfmove_clock > CounterMax ? CounterMax : board->halfmove_clock;
    int number = board->fullmove_number + 1 > CounterMax ? CounterMax : board->fullmove_number + 1;
    int len = std::snprintf(fen + pos, static_cast<size_t>(size - pos), " %d %d", halfmove, number);
    return len > 0 && len < size - pos;
}

} // namespace adapter
