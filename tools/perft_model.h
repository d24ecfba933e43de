// SPDX-License-Identifier: GPL-3.0-or-later
// A chess model that the perft tool can count move trees on. Each component's
// model registers itself from its own file (perft_engine.cpp, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PerftModel {
    const char* name;
    // Sets up the position; false if the model cannot read the FEN.
    bool (*set_fen)(const std::string& fen);
    // Leaf nodes of the legal move tree from the current position.
    uint64_t (*perft)(int depth);
    // Root moves in coordinate notation with their subtree counts (depth >= 1).
    std::vector<std::pair<std::string, uint64_t>> (*divide)(int depth);
};

// Called from a static initialiser in each model's file.
bool perft_register(const PerftModel& model);
