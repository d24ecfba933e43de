// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation on the front end's board. Generators append to the list of
// a ply (TreePtr[ply] .. TreePtr[ply + 1]) and add its length to GenCnt.
#pragma once

#include "common.h"

// All pseudo-legal moves of the side to move, castling included.
void GenMoves(int ply);
// Captures, en-passant captures and promotions by a pawn push.
void GenCaptures(int ply);
// Moves to empty squares except promotions by a push; castling included.
void GenNonCaptures(int ply);
// The legal moves of a side in check (king moves only when not in check).
void GenCheckEscapes(int ply);
// Removes every move that leaves the mover's king attacked.
void FilterIllegalMoves(int ply);
