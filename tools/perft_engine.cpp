// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's chess model for the perft tool: its own legal move generation
// and move_do/move_undo, exactly what the search uses.
#include <string>
#include <utility>
#include <vector>

#include "perft_model.h"

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/list.h"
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

namespace {

// The one position the three model functions share: set_fen fills it, perft and divide count from
// it. Each move made on it is taken back, so it is unchanged after a count.
engine::board_t Board;

// Runs from set_fen, not during static initialisation, so the tables are built only when this
// model is used, and before the first FEN is read.
void tables_init() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::engine_tables_init();
    engine::pst_init_percent(100, 100, 100);
}

bool set_fen(const std::string& fen) {
    tables_init();
    int bad_pos;
    return engine::board_try_from_fen(&Board, fen.c_str(), &bad_pos);
}

uint64_t count(engine::board_t* board, int depth) {
    engine::list_t list;
    engine::gen_legal_moves(&list, board);
    // The list holds only legal moves, so at depth 1 its size is the answer and no move has to be
    // made: 20 from the starting position. Depth 0 counts the position itself as 1.
    if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(list.size) : 1;
    uint64_t nodes = 0;
    for (int i = 0; i < list.size; ++i) {
        engine::undo_t undo;
        engine::move_do(board, list.move[i], &undo);
        nodes += count(board, depth - 1);
        // Moves must be taken back before the next one is tried, because the whole recursion works
        // on one board.
        engine::move_undo(board, list.move[i], &undo);
    }
    return nodes;
}

uint64_t perft(int depth) {
    return count(&Board, depth);
}

std::vector<std::pair<std::string, uint64_t>> divide(int depth) {
    std::vector<std::pair<std::string, uint64_t>> result;
    engine::list_t list;
    engine::gen_legal_moves(&list, &Board);
    for (int i = 0; i < list.size; ++i) {
        char text[8];
        engine::move_to_string(list.move[i], text, sizeof text);
        engine::undo_t undo;
        engine::move_do(&Board, list.move[i], &undo);
        // At depth 1 this calls count with 0, which gives each root move a count of 1.
        result.emplace_back(text, count(&Board, depth - 1));
        engine::move_undo(&Board, list.move[i], &undo);
    }
    return result;
}

const bool Registered = perft_register({"engine", set_fen, perft, divide});

} // namespace
