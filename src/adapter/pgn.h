// SPDX-License-Identifier: GPL-3.0-or-later
// Strict streaming reader of PGN game files for book building: yields each game's "Result"
// and "FEN" tags and its main-line moves as SAN text, skipping comments, glyphs, move numbers
// and variations. The first syntax error stops the reader and is kept as a message.
#pragma once

#include <cstdio>

namespace adapter {

// Token kinds; punctuation tokens use the character's own code.
constexpr int PgnTokenEof = 256;
constexpr int PgnTokenSymbol = 257;
constexpr int PgnTokenString = 258;
constexpr int PgnTokenInteger = 259;
constexpr int PgnTokenNag = 260;
constexpr int PgnTokenResult = 261;

constexpr int PgnStringSize = 256;
constexpr int PgnErrorSize = 1024;

// Reader state.
struct pgn_t {
    FILE* file;
    int cur_char; // 256 at the end of the file
    int char_line;
    int char_column;
    bool char_pushed_back;
    bool char_at_start;
    int token_kind;
    char token_text[PgnStringSize];
    int token_len;
    int token_line;
    int token_column;
    bool token_pushed_back;
    bool token_at_start;
    char result[PgnStringSize]; // "*" when the game has no "Result" tag
    char fen[PgnStringSize];    // empty when the game has no "FEN" tag
    int move_line;              // place of the last move returned, -1 before any
    int move_column;
    bool error;                    // a syntax or read error stopped the reader
    char error_text[PgnErrorSize]; // its message, ending with a newline
};

// Opens the file and resets the state; false (with the message in error_text) when it cannot
// be opened.
bool pgn_open(pgn_t* pgn, const char* file_name);
// Closes the file.
void pgn_close(pgn_t* pgn);

// True when another game follows, with result and fen set from its tags; false at the end of
// the file or on an error (error set).
bool pgn_next_game(pgn_t* pgn);
// True with the next main-line move in text (size bytes) and its place in move_line and
// move_column; false at the game's result marker or on an error (error set).
bool pgn_next_move(pgn_t* pgn, char* text, int size);

} // namespace adapter
