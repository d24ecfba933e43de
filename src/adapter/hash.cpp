// SPDX-License-Identifier: GPL-3.0-or-later
// Position keys: one table entry per piece on its square, per castling right, for the
// en-passant file and for White to move.
#include "hash.h"

#include "board.h"
#include "colour.h"
#include "piece.h"
#include "random.h"
#include "square.h"

namespace adapter {

// Key of every set of castling flags, filled by hash_init.
static uint64_t Castle64[16];

void hash_init() {
    for (int flags = 0; flags < 16; flags++) {
        uint64_t key = 0;
        for (int i = 0; i < 4; i++)
            if ((flags & (1 << i)) != 0) key ^= Random64[RandomCastle + i];
        Castle64[flags] = key;
    }
}

uint64_t hash_key(const board_t* board) {
    uint64_t key = 0;
    for (int colour = Black; colour <= White; colour++) {
        for (int i = 0; i < board->piece_list_len[colour]; i++) {
            const int square = board->piece_list[colour][i];
            key ^= hash_piece_key(board->piece_at[square], square);
        }
    }
    key ^= hash_castle_key(board_flags(board));
    if (board->ep_target != SquareNone) key ^= hash_ep_key(board->ep_target);
    key ^= hash_turn_key(board->side_to_move);
    return key;
}

uint64_t hash_piece_key(int piece, int square) {
    return Random64[RandomPiece + 64 * piece_to_12(piece) + square_to_64(square)];
}

uint64_t hash_castle_key(int flags) {
    return Castle64[flags & 15];
}

uint64_t hash_ep_key(int square) {
    return Random64[RandomEnPassant + square_file(square)];
}

uint64_t hash_turn_key(int colour) {
    return colour_is_white(colour) ? Random64[RandomTurn] : 0;
}

} // namespace adapter
