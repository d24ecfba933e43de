// SPDX-License-Identifier: GPL-3.0-or-later
// Certain draws among positions of at most four men, found without searching.
#pragma once

#include "board.h"
#include "material.h"

namespace engine {

// True when the position is a sure draw (bare kings, a lone minor, same-coloured
// bishops, the drawn king-and-pawn and wrong-bishop endings).
bool recog_draw(const board_t* board, material_table_t* table = nullptr);

// King and pawn against king with the pawn's side playing "White" up the a-d files:
// wp, wk its pawn and king, bk the defending king; t is 0 when the pawn's side is to move.
bool kpk_draw(int wp, int wk, int bk, int t);

} // namespace engine
