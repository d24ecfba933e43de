// SPDX-License-Identifier: GPL-3.0-or-later
// Playing levels (UCI_LimitStrength, UCI_Elo): a weaker player made of a search held
// to a number of nodes over a few root lines, then a random choice among those lines
// weighted by their scores, and a plausible share of the clock spent before answering.
#pragma once

#include <cstdint>

namespace engine {

constexpr int LevelEloMin = 800;
constexpr int LevelEloMax = 2400;

// What a level does to a search.
struct level_t {
    bool on;           // UCI_LimitStrength
    int elo;           // UCI_Elo, within LevelEloMin..LevelEloMax
    long long nodes;   // node limit of the search
    int min_depth;     // iterations completed before the node limit holds
    int lines;         // root lines to choose among (1: the best move, no choice)
    int temperature;   // centipawns: a line this much worse weighs e^-1 of the best
    double time_share; // of the planned time for the move, spent before answering
};

// The level of an Elo number (clamped to the range), on or not.
level_t level_of(int elo, bool on);
// The level set by the options.
level_t level_from_options();

// Starts the random choices of one search: from the "Level Seed" option mixed with the
// position key when that option is not 0 (so a test sees the same choice for the same
// position), otherwise from a generator seeded once from the clock and the system.
void level_seed(uint64_t key);
// The index of the line to play among `count` lines scored best first (`value`,
// centipawns from the side to move), for this level; 0 for the best.
int level_choose(const level_t& level, const int value[], int count);
// A number in [0, 1) from the same generator.
double level_random();

} // namespace engine
