// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's copy of the table of random numbers that defines position keys and
// therefore the keys of opening-book files.
#pragma once

#include <cstdint>

namespace adapter {

constexpr int RandomSize = 781;
// Offsets of the parts of the table.
constexpr int RandomPiece = 0;       // 64 * piece12 + square64 (black pawn 0 ... white king 11)
constexpr int RandomCastle = 768;    // + 0 White king side ... 3 Black queen side
constexpr int RandomEnPassant = 772; // + file of the en-passant target
constexpr int RandomTurn = 780;      // White to move

extern const uint64_t Random64[RandomSize];

// Nothing to do: the table is constant data.
void random_init();

} // namespace adapter
