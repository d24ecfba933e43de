// SPDX-License-Identifier: GPL-3.0-or-later
// The players database: results per opponent in "players.dat" in the current
// directory, updated by `result` and listed by `list`.
#pragma once

constexpr int MAXPLAYERS = 500;

struct Player {
    char player_name[50]; // without blanks
    int wins;             // results beginning with "1-0"
    int losses;           // results beginning with "0-1"
    int draws;            // every other result
};

extern Player playerdb[MAXPLAYERS];
extern int totalplayers;

// Loads "players.dat" (no file: no records). False, with a message for each
// fault, when the file is damaged or holds more than MAXPLAYERS records; the
// good records are loaded all the same.
bool DBReadPlayer();
// Sorts by the order the text begins with: "score", "name" or "reverse"; any
// other text keeps the file's order.
void DBSortPlayer(const char* order);
// Writes every record, in "reverse" order, to a temporary file that then
// replaces "players.dat"; false, with a message, when that fails.
bool DBWritePlayer();
// Adds one result for the opponent name (blanks left out). A damaged or full
// database is left as it is, with a message.
void DBUpdatePlayer(const char* name, const char* result);
// Prints the records in the order, pausing after every ten for a line of
// input (the pause ends at the end of input).
void DBListPlayer(const char* order);
