// SPDX-License-Identifier: GPL-3.0-or-later
// Playing levels.
#include "level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "option.h"
#include "util.h"
#include "value.h"

namespace engine {

// The levels at fixed points of the scale; a level between two points takes the
// geometric mean of their node limits and the linear mean of the rest, so that the
// strength rises smoothly with the number. Node limits, not times, so that a level
// plays alike on a fast and a slow machine, and at any time control.
struct level_point_t {
    int elo;
    long long nodes;
    int min_depth;
    int lines;
    int temperature;
};

static constexpr level_point_t LevelPoints[] = {
    {800, 1200, 2, 6, 140},    {1100, 3000, 2, 5, 95},   {1400, 8000, 2, 4, 72},
    {1700, 60000, 2, 4, 42},   {2000, 1200000, 3, 2, 8}, {2300, 8000000, 4, 1, 0},
    {2400, 16000000, 4, 1, 0},
};

level_t level_of(int elo, bool on) {
    elo = std::clamp(elo, LevelEloMin, LevelEloMax);
    constexpr int last = int(sizeof(LevelPoints) / sizeof(LevelPoints[0])) - 1;
    int i = 0;
    while (i + 1 < last && LevelPoints[i + 1].elo <= elo) i++;
    const level_point_t& a = LevelPoints[i];
    const level_point_t& b = LevelPoints[i + 1];
    const double t = std::clamp(double(elo - a.elo) / double(b.elo - a.elo), 0.0, 1.0);

    level_t level;
    level.on = on;
    level.elo = elo;
    level.nodes = static_cast<long long>(std::exp(
        std::log(double(a.nodes)) + t * (std::log(double(b.nodes)) - std::log(double(a.nodes)))));
    level.min_depth = t < 0.5 ? a.min_depth : b.min_depth;
    level.lines = t < 0.5 ? a.lines : b.lines;
    level.temperature =
        static_cast<int>(std::lround(a.temperature + t * (b.temperature - a.temperature)));
    // A person thinks longer than a weak engine needs; the share keeps the clock honest.
    level.time_share = 0.5;
    return level;
}

level_t level_from_options() {
    return level_of(option_get_int("UCI_Elo"), option_get_bool("UCI_LimitStrength"));
}

static std::mt19937_64 Random;
static bool RandomSeeded = false;

void level_seed(uint64_t key) {
    const long long seed = std::strtoll(option_get_string("Level Seed"), nullptr, 10);
    if (seed != 0) {
        Random.seed(static_cast<uint64_t>(seed) ^ key);
        return;
    }
    if (!RandomSeeded) {
        std::random_device device;
        const uint64_t clock = static_cast<uint64_t>(now_real() * 1e6);
        Random.seed((uint64_t(device()) << 32) ^ device() ^ clock);
        RandomSeeded = true;
    }
}

double level_random() {
    return double(Random() >> 11) * 0x1.0p-53;
}

int level_choose(const level_t& level, const int value[], int count) {
    count = std::min(count, level.lines);
    if (count <= 1 || level.temperature <= 0) return 0;
    // A mate found is played by its shortest way: between two mates the scores differ
    // by a ply or two, and wandering among them might never end the game.
    if (value[0] > ValueMateLimit) return 0;
    // A line far below the best (a piece or a mate thrown away) weighs nothing.
    constexpr int LossCap = 2000;
    double weight[256];
    double total = 0.0;
    for (int k = 0; k < count && k < 256; k++) {
        const int loss = std::min(value[0] - value[k], LossCap);
        weight[k] = std::exp(-double(loss) / double(level.temperature));
        total += weight[k];
    }
    double r = level_random() * total;
    for (int k = 0; k < count; k++) {
        r -= weight[k];
        if (r < 0.0) return k;
    }
    return 0;
}

} // namespace engine
