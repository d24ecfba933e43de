// SPDX-License-Identifier: GPL-3.0-or-later
// bench [DEPTH [THREADS]]: fixed-depth searches of built-in positions with a
// cleared hash table and no book. On one thread the node total is the search's
// signature: it changes exactly when a change alters the search. On more, the
// total varies from run to run; the rate is what is measured.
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

// A whole number in min..max, or false.
bool number_in(const char* text, long min, long max, int* number) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < min || value > max) return false;
    *number = static_cast<int>(value);
    return true;
}

int run(int argc, char** argv) {
    int depth = DefaultDepth;
    if (argc > 1 && !number_in(argv[1], 1, engine::DepthMax - 1, &depth)) {
        std::fprintf(stderr, "bench: DEPTH must be a number from 1 to %d\n", engine::DepthMax - 1);
        return 2;
    }
    int threads = 1;
    if (argc > 2 && !number_in(argv[2], 1, engine::ThreadMax, &threads)) {
        std::fprintf(stderr, "bench: THREADS must be a number from 1 to %d\n", engine::ThreadMax);
        return 2;
    }
    if (argc > 3) {
        std::fprintf(stderr, "bench: usage: bench [DEPTH [THREADS]]\n");
        return 2;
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
    if (!engine::pool_resize(threads)) {
        std::fprintf(stderr, "bench: only %d threads could be started\n", engine::pool_size());
        return 1;
    }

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
    if (threads > 1) std::printf("threads %d\n", threads);
    std::printf("nodes %llu time %.3f nps %.0f\n", total, time, double(total) / time);
    return 0;
}

const bool registered = bench_register({"", run});

} // namespace
