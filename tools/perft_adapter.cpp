// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's chess model for the perft tool: castling is the king taking its
// own rook, and Chess960 castling fields given by rook files are read as written.
#include "perft_model.h"

#include "adapter/attack.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"

namespace {

adapter::board_t Root;

void init_once() {
    static bool done = false;
    if (done) return;
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    adapter::option_init();
    done = true;
}

// Leaf count by copy-make over the pseudo-legal moves.
uint64_t count(const adapter::board_t* board, int depth) {
    adapter::list_t list;
    adapter::gen_moves(&list, board);
    uint64_t nodes = 0;
    for (int i = 0; i < adapter::list_size(&list); ++i) {
        adapter::board_t next;
        adapter::board_copy(&next, board);
        adapter::move_do(&next, adapter::list_move(&list, i));
        if (adapter::is_in_check(&next, board->side_to_move)) continue;
        nodes += depth <= 1 ? 1 : count(&next, depth - 1);
    }
    return nodes;
}

bool set_fen(const std::string& fen) {
    init_once();
    // A FEN the adapter cannot read ends the tool with the adapter's own message.
    return adapter::board_from_fen(&Root, fen.c_str());
}

uint64_t perft(int depth) {
    return depth <= 0 ? 1 : count(&Root, depth);
}

std::vector<std::pair<std::string, uint64_t>> divide(int depth) {
    std::vector<std::pair<std::string, uint64_t>> result;
    adapter::list_t list;
    adapter::gen_legal_moves(&list, &Root);
    for (int i = 0; i < adapter::list_size(&list); ++i) {
        int move = adapter::list_move(&list, i);
        char text[8];
        adapter::move_to_can(move, &Root, text, sizeof(text));
        adapter::board_t next;
        adapter::board_copy(&next, &Root);
        adapter::move_do(&next, move);
        result.emplace_back(text, depth <= 1 ? 1 : count(&next, depth - 1));
    }
    return result;
}

const bool registered = perft_register({"adapter", set_fen, perft, divide});

} // namespace
