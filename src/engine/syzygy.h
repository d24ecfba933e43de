// SPDX-License-Identifier: GPL-3.0-or-later
// Syzygy endgame tablebases, probed through Debian's libfathom when the build has
// it: the table folders (checked before the library reads them), the root ranking
// by distance to zeroing and the win-draw-loss probes of the search.
#pragma once

#include <cstdint>

#include "board.h"
#include "list.h"

namespace engine {

// Built with the library: the tablebase options exist.
#ifdef ZZ_SYZYGY
constexpr bool SyzygyBuilt = true;
#else
constexpr bool SyzygyBuilt = false;
#endif

// Most men a table of the library can hold.
constexpr int SyzygyMenMax = 7;

// Results of a win-draw-loss probe, for the side to move.
constexpr int TbLoss = 0;
constexpr int TbBlessedLoss = 1; // lost, but the fifty-move rule saves it
constexpr int TbDraw = 2;
constexpr int TbCursedWin = 3; // won, but the fifty-move rule spoils it
constexpr int TbWin = 4;
constexpr int TbFailed = -1;

// Loads the tables of the folders in path (separated by ':'; empty or "<empty>":
// none), leaving out every file that fails the checks, and reports the result in
// "info string" lines. Frees the tables loaded before.
void syzygy_set_path(const char* path);
// Men of the largest table loaded, 0 for none.
int syzygy_largest();
// Number of tables loaded (each a .rtbw file, with or without its .rtbz).
int syzygy_table_count();

// Reads the probe options; once before every search, which also clears the root
// result.
void syzygy_search_init();
// Tables loaded: "info" lines carry the hit count (each search thread counts its own).
bool syzygy_active();

// Ranks the legal root moves by the tables and keeps those that hold the best
// result. False, with the list untouched, when the position is not in the tables.
bool syzygy_root(list_t* list, const board_t* board);
// The score to report for a root score found by the search: the tables' own score
// when the root is in the tables and the search found no mate.
int syzygy_root_value(int value);

// Most men of a position the search probes (the tables' and SyzygyProbeLimit's
// least), 0 without tables; set by syzygy_search_init, read-only during a search.
extern int SyzygyProbeMen;

// Win-draw-loss probe of a position the search reaches: only with the fifty-move
// counter at 0, no castling rights and no more men than the tables and
// SyzygyProbeLimit allow (TbFailed otherwise). Safe on every search thread.
int syzygy_probe_wdl(const board_t* board);
// Least remaining depth at which the search probes (SyzygyProbeDepth).
int syzygy_probe_depth();
// The score of a probe result at this height: a win or loss in the tablebase band,
// drawn results 0 (cursed wins and blessed losses too, unless Syzygy50MoveRule is off).
int syzygy_value(int wdl, int height);

// The checks made on a table file before the library may read it: the fault found,
// or null for a sound file. Every file must be a readable regular file with the
// magic bytes of its kind and a length the format allows; the files of the 3- and
// 4-men tables, whose published content is known, must also match it exactly.
const char* syzygy_file_fault(const char* path, const char* name);
// A file name of a table: "KRPvKB.rtbw" and the like, at most SyzygyMenMax men.
bool syzygy_is_table_name(const char* name);

} // namespace engine
