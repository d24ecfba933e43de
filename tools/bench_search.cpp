// SPDX-License-Identifier: GPL-3.0-or-later
// bench [DEPTH]: fixed-depth searches of built-in positions with a cleared hash
// table and no book. The node total is the search's signature: it changes
// exactly when a change alters the search.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "bench.h"
#include "bench_command.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/option.h"
#include "engine/pool.h"
#include "engine/protocol.h"
#include "engine/search.h"
#include "engine/trans.h"
#include "engine/util.h"

namespace {

// The program's "bench" mode searches the same positions at the same default depth.
constexpr int DefaultDepth = BenchDefaultDepth;

int run(int argc, char** argv) {
    int depth = DefaultDepth;
    if (argc > 1) {
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || value < 1 || value >= engine::DepthMax) {
            std::fprintf(stderr, "bench: DEPTH must be a number from 1 to %d\n",
                         engine::DepthMax - 1);
            return 2;
        }
        depth = static_cast<int>(value);
    }

    engine::option_init();
    engine::engine_tables_init();
    // The search's "info" lines are not wanted here, and its input poll must
    // find nothing: an open pipe that nobody writes to.
    int input[2];
    engine::pipefd_e2a_1_stream = std::fopen("/dev/null", "w");
    if (engine::pipefd_e2a_1_stream == nullptr || pipe(input) != 0) {
        std::perror("bench");
        return 1;
    }
    engine::pipefd_a2e_0_stream = fdopen(input[0], "r");
    engine::option_set("OwnBook", "false");
    engine::init();

    unsigned long long total = 0;
    const double start = engine::now_real();
    int index = 0;
    for (const char* fen : BenchPositions) {
        index++;
        engine::trans_clear(&engine::Trans);
        engine::search_clear();
        engine::board_from_fen(&engine::SearchInput.board, fen);
        engine::SearchInput.depth_is_limited = true;
        engine::SearchInput.depth_limit = depth;
        engine::search();
        const auto nodes =
            static_cast<unsigned long long>(engine::search_main()->current.total_nodes);
        total += nodes;
        std::printf("position %2d nodes %llu\n", index, nodes);
        std::fflush(stdout);
    }
    double time = engine::now_real() - start;
    if (time < 0.001) time = 0.001;
    std::printf("nodes %llu time %.3f nps %.0f\n", total, time, double(total) / time);
    return 0;
}

const bool registered = bench_register({"", run});

} // namespace
