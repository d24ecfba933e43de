// SPDX-License-Identifier: GPL-3.0-or-later
// EPD and FEN text on the front end's board: setting up positions, reading
// positions from EPD files one by one, appending the position to a file.
#pragma once

#include <cstddef>
#include <cstdint>

// The "id" and "bm" operations of the last position read; empty when absent.
extern char id[32];
extern char solution[64];
// The last position line read from an EPD file, ending in a newline.
extern char epd_line[128];
// The move counters of the last position set up (halfmove clock, move number);
// 0 and 1 when the text has none.
extern int epd_halfmove, epd_fullmove;

// Sets up the board from FEN/EPD text: 0 when read and valid, 1 when the text
// is malformed or the position fails ValidateBoard; the board is then as before.
int ParseEPD(const char* text);

// Modes of ReadEPDFile.
constexpr int EPD_ANNOUNCE = 0; // read the next position and print its id and best move
constexpr int EPD_RESET = 1;    // close the file: the next read starts at its beginning
constexpr int EPD_SILENT = 2;   // read the next position quietly

// Reads the next position of file (kept open between calls) and sets it up:
// 1 when one was read, 0 at the end of the file or when it cannot be opened.
int16_t ReadEPDFile(const char* file, int mode);

// "FILE [N]" or "next": sets up the N-th position of the file (or the one after
// the last read), shows the board and starts an empty game on it. False, with
// a message, when there is no such position; the board and game are then as before.
bool LoadEPD(const char* args);

// Appends the current position as an EPD line to the file named by the first
// word of args; false, with a message, when it cannot be written.
bool SaveEPD(const char* args);

// The current position as six-field FEN (placement, side, castling, en passant,
// halfmove clock, move number).
void PositionToFEN(char* out, size_t size);

// The position on the board with the given counters as six-field FEN.
void FormatFEN(char* out, size_t size, int halfmove, int fullmove);
