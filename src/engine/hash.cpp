// SPDX-License-Identifier: GPL-3.0-or-later
// Position keys from scratch.
#include "hash.h"

namespace engine {

// Xors one random entry for each fact about the board, so a key does not depend on list order and
// a move can update it by xoring entries out and in. The entries for the 16 flag sets are combined
// here in advance; hash_init() must fill them before hash_key() can tell castling rights apart.
// Piece and pawn lists end at a 0.
uint64_t Castle64[16];

void hash_init() {
    for (int flags = 0; flags < 16; ++flags) {
        uint64_t key = 0;
        for (int i = 0; i < 4; ++i)
            if ((flags & (1 << i)) != 0) key ^= Random64[RandomCastle + i];
        Castle64[flags] = key;
    }
}

uint64_t hash_key(const board_t* board) {
    uint64_t key = 0;
    for (int colour = White; colour <= Black; ++colour) {
        for (const int* p = board->piece_list[colour]; *p != 0; ++p)
            key ^= hash_piece_key(board->square[*p], *p);
        for (const int* p = board->pawn_list[colour]; *p != 0; ++p)
            key ^= hash_piece_key(board->square[*p], *p);
    }
    key ^= hash_castle_key(board->castle_flags);
    if (board->ep_square != SquareNone) key ^= hash_ep_key(board->ep_square);
    key ^= hash_turn_key(board->turn);
    return key;
}

uint64_t hash_pawn_key(const board_t* board) {
    uint64_t key = 0;
    for (int colour = White; colour <= Black; ++colour)
        for (const int* p = board->pawn_list[colour]; *p != 0; ++p)
            key ^= hash_piece_key(board->square[*p], *p);
    return key;
}

uint64_t hash_material_key(const board_t* board) {
    uint64_t key = 0;
    for (int piece12 = 0; piece12 < PieceNb; ++piece12)
        for (int count = 0; count < board->kind_count[piece12]; ++count)
            key ^= hash_material_entry(piece12, count);
    return key;
}

} // namespace engine
