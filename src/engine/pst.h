// SPDX-License-Identifier: GPL-3.0-or-later
// Piece-square tables: a positional value for every piece on every square, for
// the opening and for the endgame, White's view.
#pragma once

#include <cstdint>

#include "piece.h"

namespace engine {

constexpr int Opening = 0;
constexpr int Endgame = 1;
constexpr int StageNb = 2;

// [piece12][square64][stage]; filled by pst_init().
extern int16_t Pst[PieceNb][64][StageNb];

// Reads the "Piece Activity", "King Safety" and "Pawn Structure" options and fills Pst.
void pst_init();
// Fills Pst from the three percentages directly (100 = the default table).
void pst_init_percent(int piece_activity, int king_safety, int pawn_structure);

} // namespace engine
