// SPDX-License-Identifier: GPL-3.0-or-later
// Tables and caches that the evaluation tests need, built once per test
// program in the order the engine builds them, and a board from a FEN.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/material.h"
#include "engine/move_do.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/random.h"
#include "engine/square.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace eval_test {

inline void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::option_init();
    engine::piece_init();
    engine::square_init();
    engine::value_init();
    engine::vector_init();
    engine::attack_init();
    engine::pawn_init_bit();
    engine::random_init();
    engine::hash_init();
    engine::move_do_init();
    engine::pawn_init();
    engine::material_init();
    engine::pst_init();
    engine::eval_init();
}

// The board of a FEN that the test expects to be valid.
inline engine::board_t board(const std::string& fen) {
    setup();
    engine::board_t b;
    int bad = 0;
    const bool ok = engine::board_try_from_fen(&b, fen.c_str(), &bad);
    EXPECT_TRUE(ok) << "FEN refused: " << fen;
    return b;
}

// Sets an option and runs the initialiser that reads it; restores on destruction.
class OptionScope {
  public:
    OptionScope(const char* name, const char* value, void (*reinit)())
        : name_(name), old_((setup(), engine::option_get_string(name))), reinit_(reinit) {
        engine::option_set(name_, value);
        reinit_();
    }
    ~OptionScope() {
        engine::option_set(name_, old_.c_str());
        reinit_();
    }
    OptionScope(const OptionScope&) = delete;
    OptionScope& operator=(const OptionScope&) = delete;

  private:
    const char* name_;
    std::string old_;
    void (*reinit_)();
};

} // namespace eval_test
