// SPDX-License-Identifier: GPL-3.0-or-later
// Moves out of check: king steps, captures of the checker and interpositions.
#pragma once

#include "attack.h"
#include "board.h"
#include "list.h"

namespace engine {

void gen_legal_evasions(list_t* list, board_t* board, const attack_t* attack);
void gen_pseudo_evasions(list_t* list, board_t* board, const attack_t* attack);
// True as soon as one legal evasion is found.
bool legal_evasion_exist(board_t* board, const attack_t* attack);

} // namespace engine
