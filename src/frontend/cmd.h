// SPDX-License-Identifier: GPL-3.0-or-later
// The console's command interpreter: splits a user line into words, runs the
// command it names or plays it as a move, and keeps the mode flags, the game
// flow (new, go, force, undo, remove, setboard, load ...) and the game log.
#pragma once

#include <cstddef>

// The first three words of the current line; each sees the rest of the line
// from its word on (trailing blanks removed); a missing word is "".
extern char* token[3];

// The flags that analysis mode replaces, kept by "analyze" for "exit".
extern int preanalyze_flags;

// The game log opened by "name" and the game file that "result" writes.
extern char logfile[128];
extern char gamefile[128];

struct Command {
    const char* name;
    void (*handler)();
};
// "?" first, then alphabetical; ends with a record of nulls.
extern const Command commands[];
constexpr int CommandCount = 60;

// Interprets inputstr (one user line).
void parse_input();
// 1 when the word at word (up to a blank or the end) is exactly name.
int tokeneq(const char* word, const char* name);

// Writes move (a legal move of the current position) in coordinates, as the
// adapter reads it: castling as the king's move, promotion in lower case.
void MoveToCoordinates(int move, char* out, size_t size);

void cmd_movenow();
void cmd_accepted();
void cmd_activate();
void cmd_analyze();
void cmd_bk();
void cmd_black();
void cmd_easy();
void cmd_egtpath();
void cmd_exit();
void cmd_force();
void cmd_go();
void cmd_hard();
void cmd_hint();
void cmd_ics();
void cmd_load();
void cmd_manual();
void cmd_name();
void cmd_new();
void cmd_nopost();
void cmd_otim();
void cmd_pgnload();
void cmd_pgnsave();
void cmd_post();
void cmd_protover();
void cmd_quit();
void cmd_random();
void cmd_rejected();
void cmd_remove();
void cmd_result();
void cmd_save();
void cmd_setboard();
void cmd_solve();
void cmd_switch();
void cmd_test();
void cmd_undo();
void cmd_usermove();
void cmd_variant();
void cmd_white();
void cmd_xboard();
