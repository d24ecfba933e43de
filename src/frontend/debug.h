// SPDX-License-Identifier: GPL-3.0-or-later
// The console's settings, information and help commands: clocks and search
// limits, book mode, hash and null-move switches, help, version and usage.
#pragma once

// Time control, from "level", "st" and "time".
extern int TCMove;
extern float TCTime;
extern int TCinc;
extern int MoveLimit[2];
extern float TimeLimit[2]; // seconds left, index 0 White, 1 Black

// The help list: name lines, each followed by its description lines (which
// begin with a blank); ends with a null entry.
extern const char* const helpstr[];

// The program name as invoked, for the usage text.
extern const char* progname;

void cmd_help();
void cmd_show();
void cmd_level();
void cmd_st();
void cmd_time();
void cmd_depth();
void cmd_memory();
void cmd_cores();
void cmd_hash();
void cmd_null();
// "strength N" (800 to 2400) and "strength off": the computer's playing level.
void cmd_strength();
void cmd_book();
void cmd_list();
void cmd_rating();
void cmd_version();
void cmd_usage();
void cmd_ping();
void cmd_edit();
