// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation of a capture sequence on one square.
#pragma once

#include "common.h"

// Material balance, in centipawns from the mover's view, of the exchange that
// move starts on its destination.
int SwapOff(int move);
// Adds the slider standing behind sq (seen from target) to same when it is of
// colour side, else to other.
void AddXrayPiece(int target, int sq, int side, BitBoard* same, BitBoard* other);
