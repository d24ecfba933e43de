// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN scanner: reads the first game of a file byte by byte, makes its
// moves on the board and hands tags and comments to the game-file module.
#pragma once

#include <cstdio>

enum class ScanResult {
    GameEnd,  // a result or the next game's tags ended the game
    InputEnd, // the file ended after tags or moves
    Nothing,  // the file held no game
    Error,    // a message has been printed; line tells where
};

// Scans from the current position of in; line is the line number reached.
ScanResult ScanPGN(std::FILE* in, int& line);
