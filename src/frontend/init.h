// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the front end's chess model: the precomputed tables, the opening
// position and an empty game record.
#pragma once

#include "common.h"

// Builds every table, then sets up the opening position (InitVars).
void Initialize();
// Opening position, empty game, White to move, computer plays Black.
void InitVars();
// Starts an empty game record on the current position.
void NewPosition();

// Where the game record starts, for the game files and the move counters of
// FEN output: the opening position after InitVars, the board's position after
// NewPosition (with the counters of the text it was set up from).
struct GameOrigin {
    bool setup;      // anything but the opening position at move 1
    int16_t side;    // colour to move there
    int move_number; // its move number
    int halfmove;    // its halfmove clock
    char fen[100];   // its six-field FEN
};
extern GameOrigin game_origin;
