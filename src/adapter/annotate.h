// SPDX-License-Identifier: GPL-3.0-or-later
// The annotator: reads a PGN file game by game, has engines (the program itself in UCI
// mode, one child process per job) evaluate every position, and writes the games again
// with evaluations, marked mistakes, better lines, a summary per side and, on request,
// an evaluation graph per game.
#pragma once

namespace adapter {

// Runs "--annotate IN.pgn [-o OUT.pgn] [--time S | --depth N | --nodes N] [--jobs N]
// [--svg DIR]" with the program's whole command line; returns the exit status: 0 when
// every game was annotated, 2 when some were copied unchanged (or a graph could not be
// written), 1 when nothing was written.
int annotate_main(int argc, char* argv[]);

// The command line asks for the annotator.
bool annotate_wanted(int argc, char* argv[]);

} // namespace adapter
