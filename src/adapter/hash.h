// SPDX-License-Identifier: GPL-3.0-or-later
// Position keys of the adapter's board, the lookup keys of opening-book files.
#pragma once

#include <cstdint>

namespace adapter {

struct board_t;

// Fills Castle64 with the key of every set of castling flags.
void hash_init();

// Key of a board computed from scratch.
uint64_t hash_key(const board_t* board);

// Key of a piece code standing on a board square.
uint64_t hash_piece_key(int piece, int square);
// Key of a set of castling flags (1 White king side, 2 White queen side, 4 Black king side,
// 8 Black queen side).
uint64_t hash_castle_key(int flags);
// Key of an en-passant target square: the entry of its file.
uint64_t hash_ep_key(int square);
// Key of the side to move: only White has one.
uint64_t hash_turn_key(int colour);

} // namespace adapter
