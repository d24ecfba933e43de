// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the engine model tests: the table set-up done once at engine start,
// and boards from FEN that fail the test instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/protocol.h"
#include "engine/pst.h"
#include "engine/random.h"
#include "engine/square.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace engine_test {

inline void model_init() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::engine_tables_init();
    engine::pst_init_percent(100, 100, 100);
}

// Every test of the model starts from initialised tables.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override { model_init(); }

    // Sets the board from FEN; a refusal fails the test.
    static void set(engine::board_t* board, const std::string& fen) {
        int bad_pos = 0;
        ASSERT_TRUE(engine::board_try_from_fen(board, fen.c_str(), &bad_pos))
            << fen << " refused at " << bad_pos;
    }

    // Every field equal, and the keys in use on the stack (slots above it are scratch).
    static bool same_board(const engine::board_t& a, const engine::board_t& b) {
        return std::memcmp(&a, &b, offsetof(engine::board_t, key_stack)) == 0 &&
               std::memcmp(a.key_stack, b.key_stack, sizeof a.key_stack[0] * a.stack_size) == 0;
    }

    static int move_of(const engine::board_t* board, const char* text) {
        const int move = engine::move_from_string(text, board);
        EXPECT_NE(move, engine::MoveNone) << text;
        return move;
    }

    static std::string move_text(int move) {
        char text[8];
        EXPECT_TRUE(engine::move_to_string(move, text, sizeof text));
        return text;
    }
};

// The FENs of the perft suite in tests/data.
inline std::vector<std::string> suite_fens() {
    std::vector<std::string> fens;
    std::ifstream in(ZZ_TEST_DATA_DIR "/perft.epd");
    std::string line;
    while (std::getline(in, line)) {
        const std::string fen = line.substr(0, line.find(" ;"));
        if (!fen.empty()) fens.push_back(fen);
    }
    return fens;
}

// A fixed pseudo-random walk: positions reached by legal moves from the suite's
// positions, for tests that compare two ways of answering the same question.
inline std::vector<std::string> walk_fens(int plies_per_game) {
    std::vector<std::string> fens;
    uint32_t seed = 12345;
    for (const std::string& start : suite_fens()) {
        engine::board_t board;
        int bad_pos;
        if (!engine::board_try_from_fen(&board, start.c_str(), &bad_pos)) continue;
        fens.push_back(start);
        for (int ply = 0; ply < plies_per_game; ++ply) {
            engine::list_t list;
            engine::gen_legal_moves(&list, &board);
            if (list.size == 0) break;
            seed = seed * 1103515245u + 12345u;
            engine::undo_t undo;
            engine::move_do(&board, list.move[(seed >> 16) % list.size], &undo);
            char fen[128];
            if (engine::board_to_fen(&board, fen, sizeof fen)) fens.push_back(fen);
        }
    }
    return fens;
}

} // namespace engine_test
