// Start-up of the front end's chess model: the precomputed tables, the opening
// position and an empty game record.
#pragma once

#include "common.h"

// Builds every table, then sets up the opening position (InitVars).
void Initialize();
// Opening position, empty game, White to move, computer plays Black.
void InitVars();
// Starts an empty game record on the current position.
void NewPosition();
