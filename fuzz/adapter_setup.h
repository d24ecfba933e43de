// SPDX-License-Identifier: GPL-3.0-or-later
// What the adapter's fuzz targets share: the adapter's tables, built in the
// order of its start-up, and its FEN reader run under the exit guard.
#pragma once

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"
#include "guard.h"

namespace fuzz {

inline void adapter_tables_init() {
    adapter::util_init();
    adapter::option_init();
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    adapter::my_random_init();
}

// board_from_fen under the guard: a text it refuses comes back as an exit.
inline outcome_t read_adapter_fen(adapter::board_t* board, const char* text) {
    struct call_t {
        adapter::board_t* board;
        const char* text;
    } call{board, text};
    return guarded(
        [](void* context) {
            auto* c = static_cast<call_t*>(context);
            adapter::board_from_fen(c->board, c->text);
        },
        &call);
}

} // namespace fuzz
