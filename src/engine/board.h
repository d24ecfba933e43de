// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's position: a 16x16 mailbox with piece and pawn lists, pawn-file
// bits, piece-square sums and three keys, all kept in step by move making.
#pragma once

#include <cstdint>

#include "piece.h"
#include "square.h"

namespace engine {

// Keys of positions before each move made; capacity in plies.
constexpr int StackSize = 4096;

// Castling rights in board_t::castle_flags.
constexpr int FlagsNone = 0;
constexpr int FlagsWhiteKingCastle = 1 << 0;
constexpr int FlagsWhiteQueenCastle = 1 << 1;
constexpr int FlagsBlackKingCastle = 1 << 2;
constexpr int FlagsBlackQueenCastle = 1 << 3;

// A plain value: owns no memory and is copied as a whole.
struct board_t {
    int square[SquareNb];     // piece code of every cell, Edge off the playing area
    int list_index[SquareNb]; // index of the cell's piece in its list, -1 elsewhere
    int piece_list[ColourNb]
                  [32]; // non-pawn pieces, king first, then by decreasing code; ended by 0
    int piece_count[ColourNb];
    int pawn_list[ColourNb][16]; // ended by 0
    int pawn_count[ColourNb];
    int total_count;         // pieces and pawns of both colours
    int kind_count[PieceNb]; // by piece12
    int pawn_file_bits[ColourNb]
                      [16]; // by file: bit k for a pawn on relative rank k (0 = own first)
    int turn;               // side to move, -1 in a cleared board
    int castle_flags;
    int ep_square; // cell passed over by a double step that can be taken, else 0
    int halfmove_clock;
    int stack_size;
    int recapture_square; // cell of the last move's capture or promotion, else 0
    int opening;          // piece-square sums, White's view
    int endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
    uint64_t key_stack[StackSize]; // keys before each move made, oldest first
};

// Playing cells empty, the border Edge, no side to move yet.
void board_clear(board_t* board);
// Builds lists, counts, sums and keys from the cells; fatal on an illegal position.
void board_init_list(board_t* board);
// Same as board_init_list, but returns false on an illegal position instead of ending the process.
bool board_try_init_list(board_t* board);
void board_copy(board_t* dst, const board_t* src);
// Checks every invariant against a fresh computation (lists, counts, sums, keys).
bool board_is_ok(const board_t* board);

// Piece-square sums from scratch.
int board_opening(const board_t* board);
int board_endgame(const board_t* board);

bool board_is_check(const board_t* board);
bool board_is_mate(board_t* board);
// Draw by repetition or by the fifty-move rule.
bool board_is_repetition(board_t* board);
// Drops the keys that the repetition test can no longer reach, so that a long
// game leaves room on the key stack for the search.
void board_trim_stack(board_t* board);

// The king's cell of a colour.
inline int king_square(const board_t* board, int colour) {
    return board->piece_list[colour][0];
}

} // namespace engine
