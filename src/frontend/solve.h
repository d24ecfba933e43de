// SPDX-License-Identifier: GPL-3.0-or-later
// The position solver: every position of an EPD file is searched by the
// engine for the fixed time, and its move is compared with the best move given.
#pragma once

// Runs the suite of the file and prints the running tally.
void Solve(const char* file);

// Whether answer (the move played, in SAN) is one of the blank-separated best
// moves: the whole move, where the best move may add check, mate or
// annotation signs (so O-O is not O-O-O, and Qg6 matches Qg6+ but not the
// other way round). An empty answer or an empty list never matches.
bool SolutionMatches(const char* answer, const char* moves);
