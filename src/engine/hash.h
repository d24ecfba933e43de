// SPDX-License-Identifier: GPL-3.0-or-later
// Position keys: the full key, the pawn key and the material key of a board,
// and the entries that move making xors in and out.
#pragma once

#include <cstdint>

#include "board.h"
#include "piece.h"
#include "random.h"
#include "square.h"

namespace engine {

// Built by hash_init(): the key of each set of castling flags.
extern uint64_t Castle64[16];

void hash_init();

uint64_t hash_key(const board_t* board);
uint64_t hash_pawn_key(const board_t* board);
uint64_t hash_material_key(const board_t* board);

inline uint64_t hash_piece_key(int piece, int square) {
    return Random64[RandomPiece + 64 * (PieceTo12[piece] ^ 1) + SquareTo64[square]];
}
inline uint64_t hash_castle_key(int flags) {
    return Castle64[flags];
}
inline uint64_t hash_ep_key(int square) {
    return Random64[RandomEnPassant + square_file(square) - FileA];
}
inline uint64_t hash_turn_key(int colour) {
    return colour == White ? Random64[RandomTurn] : 0;
}
// Entry of the (count+1)-th piece of a piece12 kind in the material key.
inline uint64_t hash_material_entry(int piece12, int count) {
    return Random64[16 * piece12 + count];
}

} // namespace engine
