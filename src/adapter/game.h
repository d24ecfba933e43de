// SPDX-License-Identifier: GPL-3.0-or-later
// The game record: start position, the moves played, the current position and
// the game's status (mate, stalemate and the three draws).
#pragma once

#include <cstdint>

#include "board.h"
#include "move.h"

namespace adapter {

constexpr int GameSize = 4096;

// Status of the current position.
enum {
    PLAYING = 0,
    WHITE_MATES = 1, // Black is checkmated
    BLACK_MATES = 2, // White is checkmated
    STALEMATE = 3,
    DRAW_MATERIAL = 4,
    DRAW_FIFTY = 5,
    DRAW_REPETITION = 6,
};

struct game_t {
    board_t start_board;
    board_t current_board;
    int16_t size;
    int16_t pos;
    uint8_t status;
    move_t moves[GameSize];
    uint64_t keys[GameSize]; // key of the position before moves[i]
};

extern game_t Game;

bool game_is_ok(const game_t* game);
// A new game from the initial position.
void game_clear(game_t* game);
// A new game from the FEN (a bad FEN is fatal). Returns true.
bool game_init(game_t* game, const char fen[]);
// Plays a legal move, discarding any stored continuation; fatal at 4096 moves.
void game_add_move(game_t* game, int move);
// Goes back one move and discards it.
void game_rem_move(game_t* game);
// The position after n stored moves becomes current.
void game_goto(game_t* game, int pos);
// The position after n moves (n < 0: the current one) without changing the record.
void game_get_board(const game_t* game, board_t* board, int pos = -1);
// The status line's text for xboard ("1-0 {White mates}", ...), or null while playing.
const char* game_result_text(int status);

int game_status(const game_t* game);
int game_size(const game_t* game);
int game_pos(const game_t* game);
int game_move(const game_t* game, int pos);
int game_turn(const game_t* game);
int game_move_nb(const game_t* game);

} // namespace adapter
