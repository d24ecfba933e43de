// SPDX-License-Identifier: GPL-3.0-or-later
// PGN game files: the tags and comments kept for the writer, appending the
// game to a file, loading the first game of a file.
#pragma once

// Tag values and comments read from a PGN file (owned text or null), written
// again by the next save; InitVars clears them.
extern char *pgn_event, *pgn_site, *pgn_date, *pgn_round, *pgn_white, *pgn_black, *pgn_result;
extern char *pgn_whiteELO, *pgn_blackELO;
extern char* pgn_othertags;    // every other tag, as tag lines
extern char* initial_comments; // comment text before the first move
// 1 while the reader runs: the scanner then keeps what it reads.
extern int data_dest;

// Frees and forgets every kept tag value and comment.
void ClearPGNTags();
// Replaces *target by *target followed by text (a copy of text when null).
void append_str(char** target, const char* text);
// Adds text to the comments of the last move read (before the first move, to
// initial_comments) while data_dest is 1.
void append_comment(const char* text);
// Keeps the value of a tag read by the scanner; false, with a message, when a
// FEN tag cannot be set up.
bool PGNStoreTag(const char* tag, const char* value);

// Appends the game to the file; result is the game's result text, "" while
// the game goes on.
void PGNSaveToFile(const char* file, const char* result);
// Loads the first game of the file and shows the board. False, with a
// message, when nothing could be loaded: board and game are then as before.
bool PGNReadFromFile(const char* file);
