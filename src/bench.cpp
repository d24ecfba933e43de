// SPDX-License-Identifier: GPL-3.0-or-later
// The bench mode: the engine thread started alone, as in UCI mode, and given one fixed-depth
// search per built-in position, each from an empty table, over its UCI pipes.
#include "bench.h"

#include "components.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

FILE* engine_output = nullptr;

void send_line(const std::string& line) {
    const std::string text = line + "\n";
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        const ssize_t written = write(pipefd_a2e[1], data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::fprintf(stderr, "bench: the engine does not read its input\n");
            std::exit(EXIT_FAILURE);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Reads engine lines up to the one that starts with the word; the last "nodes" figure of
// the lines before it goes to *nodes when asked for.
void wait_for(const char* word, unsigned long long* nodes) {
    char line[4096];
    const size_t length = std::strlen(word);
    while (std::fgets(line, sizeof line, engine_output) != nullptr) {
        if (std::strncmp(line, word, length) == 0 &&
            (line[length] == ' ' || line[length] == '\n' || line[length] == '\0'))
            return;
        const char* at = std::strstr(line, " nodes ");
        if (nodes != nullptr && std::strncmp(line, "info ", 5) == 0 && at != nullptr)
            *nodes = std::strtoull(at + 7, nullptr, 10);
    }
    std::fprintf(stderr, "bench: the engine ended before \"%s\"\n", word);
    std::exit(EXIT_FAILURE);
}

} // namespace

int bench_main(int argc, char** argv) {
    int depth = BenchDefaultDepth;
    if (argc > 1) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[1], &end, 10);
        if (argc > 2 || end == argv[1] || *end != '\0' || errno != 0 || value < 1 ||
            value > BenchMaxDepth) {
            std::fprintf(stderr, "bench: DEPTH must be a number from 1 to %d\n", BenchMaxDepth);
            return 2;
        }
        depth = static_cast<int>(value);
    }

    InitEngine();
    engine_output = fdopen(pipefd_e2a[0], "r");
    if (engine_output == nullptr) {
        std::perror("bench");
        return EXIT_FAILURE;
    }
    send_line("uci");
    wait_for("uciok", nullptr);
    // The engine's own book would answer the opening positions without a search.
    send_line("setoption name OwnBook value false");
    send_line("isready");
    wait_for("readyok", nullptr);

    using Clock = std::chrono::steady_clock;
    unsigned long long total = 0;
    Clock::duration spent{};
    int index = 0;
    for (const char* fen : BenchPositions) {
        index++;
        send_line("ucinewgame");
        send_line(std::string("position fen ") + fen);
        send_line("isready");
        wait_for("readyok", nullptr);
        unsigned long long nodes = 0;
        const Clock::time_point start = Clock::now();
        send_line("go depth " + std::to_string(depth));
        wait_for("bestmove", &nodes);
        spent += Clock::now() - start;
        total += nodes;
        std::printf("position %2d nodes %llu\n", index, nodes);
    }
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(spent).count();
    if (us < 1) us = 1;
    // Integers and words only: readers that turn every other character into a blank (a
    // decimal point into two numbers) see the same figures.
    const double nps = static_cast<double>(total) * 1e6 / static_cast<double>(us);
    std::printf("%llu nodes %.0f nps\n", total, nps);
    std::fflush(stdout);
    return 0;
}
