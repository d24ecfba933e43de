// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the adapter's model tests: the tables and the option table
// are filled once per test program.
#pragma once

#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"

inline void adapter_model_init() {
    static bool done = false;
    if (done) return;
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    adapter::option_init();
    done = true;
}

inline adapter::board_t board_of(const char* fen) {
    adapter_model_init();
    adapter::board_t board;
    adapter::board_from_fen(&board, fen);
    return board;
}

inline std::string fen_of(const adapter::board_t& board) {
    char text[adapter::FenSize];
    if (!adapter::board_to_fen(&board, text, sizeof(text))) return "<no fen>";
    return text;
}

// The square named; the tables are ready afterwards, so moves can be made from it.
inline int sq(const char* name) {
    adapter_model_init();
    return adapter::square_from_string(name);
}
