// SPDX-License-Identifier: GPL-3.0-or-later
// Text views of the front end's position and game.
#pragma once

// The board diagram, to the game log stream ofp.
void ShowBoard();
// The moves so far in two columns, to standard output.
void ShowGame();
// The moves of the list of ply in SAN with their exchange values.
void ShowMoveList(int ply);
// The clock display, which shows nothing.
void ShowTime();
