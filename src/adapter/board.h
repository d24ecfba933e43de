// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's position record: piece codes on a 16x12 board, per-colour
// piece lists with the king first, castling rights kept as rook squares.
#pragma once

#include <cstdint>

#include "colour.h"
#include "piece.h"
#include "square.h"

namespace adapter {

// Capacity of a colour's piece list: 31 pieces plus the end mark.
constexpr int PieceListSize = 32;
// Index into castle_rook[colour]: towards file h, towards file a.
constexpr int SideH = 0;
constexpr int SideA = 1;

// Castling flags as given by board_flags.
constexpr int FlagsWhiteKingSide = 1;
constexpr int FlagsWhiteQueenSide = 2;
constexpr int FlagsBlackKingSide = 4;
constexpr int FlagsBlackQueenSide = 8;

extern const char StartFen[];

// A position; a plain value, copied whole.
struct board_t {
    uint8_t piece_at[SquareNb];                  // 0 empty, PieceEdge on the margin
    int8_t slot_of[SquareNb];                    // index in its colour's list, -1 if none
    uint8_t piece_list[ColourNb][PieceListSize]; // squares, king first, ended by 0
    uint8_t piece_list_len[ColourNb];
    uint8_t kind_count[Piece12Nb];
    int8_t side_to_move;
    uint8_t castle_rook[ColourNb][2]; // [SideH], [SideA]: rook square, 0 = no right
    uint8_t ep_target;                // en-passant target square, or 0
    uint16_t halfmove_clock;
    uint16_t fullmove_number; // completed full moves (FEN move number - 1)
    uint64_t key;
};

// The internal consistency of the record (lists agree with the squares).
bool board_is_ok(const board_t* board);
// An empty board: margin and empty squares, no lists, no rights, zero counters.
void board_clear(board_t* board);
// Rebuilds the lists and counts from piece_at, then the key.
void board_init_list(board_t* board);
// The initial position.
void board_start(board_t* board);
void board_copy(board_t* dst, const board_t* src);
// Same position (pieces, side, rights, en-passant square); counters ignored.
bool board_equal(const board_t* a, const board_t* b);
// Castling rights as four bits (FlagsWhiteKingSide, ...).
int board_flags(const board_t* board);
// Square of the king of that colour (0 if the side has none).
int king_pos(const board_t* board, int colour);
// The side to move is in check.
bool board_is_check(const board_t* board);
// Writes the position to the log.
void board_disp(const board_t* board);

} // namespace adapter
