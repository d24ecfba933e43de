// SPDX-License-Identifier: GPL-3.0-or-later
// Setting an engine board from FEN text, and writing it back.
#pragma once

#include "board.h"

namespace engine {

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets the board; a malformed FEN or an impossible position ends the process.
void board_from_fen(board_t* board, const char fen[]);
// Same, without ending the process: false with *bad_pos the index of the
// refused character, or -1 for a well-formed FEN of an impossible position.
bool board_try_from_fen(board_t* board, const char fen[], int* bad_pos);
// FEN of the board (castling and en passant as the board holds them); false if it does not fit.
bool board_to_fen(const board_t* board, char fen[], int size);

} // namespace engine
