// SPDX-License-Identifier: GPL-3.0-or-later
// The 781 random numbers behind every position key (and the book files' keys).
#pragma once

#include <cstdint>

namespace engine {

constexpr int RandomNb = 781;
// Layout: 0..767 piece on square (64 * kind + square64, black kinds even),
// 768..771 castling rights, 772..779 en-passant file, 780 White to move.
constexpr int RandomPiece = 0;
constexpr int RandomCastle = 768;
constexpr int RandomEnPassant = 772;
constexpr int RandomTurn = 780;

extern const uint64_t Random64[RandomNb];

// Nothing to build: the table is constant data.
void random_init();

} // namespace engine
