// SPDX-License-Identifier: GPL-3.0-or-later
// Playing and taking back moves on the front end's board, and translating
// between moves and text: SAN output, SAN and coordinate input.
#pragma once

#include "common.h"

// Plays *move for colour side and records it in Game; fills the captured piece
// into *move. Refused (false, with a message) when the game record is full.
bool MakeMove(int side, int* move);
// Takes back the last move; side is the colour now to move and *move the code
// as completed by MakeMove. False when there is no move to take back.
bool UnmakeMove(int side, int* move);
// Writes the SAN of move (legal, not yet made) into SANmv. The list of ply
// must hold the position's legal moves; the list of ply + 1 is overwritten.
void SANMove(int move, int ply);
// Finds text (SAN, coordinates or a looser form) among the legal moves of ply
// 1. The entry stays valid until that list is regenerated; null if none.
MoveEntry* ValidateMove(const char* text);
