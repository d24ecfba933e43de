// SPDX-License-Identifier: GPL-3.0-or-later
// bench: timing and signature runs of the program's hot paths.
#include "bench_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

static std::vector<BenchCommand>& commands() {
    static std::vector<BenchCommand> list;
    return list;
}

bool bench_register(const BenchCommand& command) {
    commands().push_back(command);
    return true;
}

int main(int argc, char** argv) {
    // "bench", "bench 12" and "bench --..." run the default command.
    const bool named = argc > 1 && std::isalpha(static_cast<unsigned char>(argv[1][0]));
    const char* word = named ? argv[1] : "";
    for (const BenchCommand& c : commands()) {
        if (std::strcmp(c.name, word) == 0)
            return named ? c.run(argc - 1, argv + 1) : c.run(argc, argv);
    }
    std::fprintf(stderr, "usage: bench [DEPTH [THREADS]]");
    for (const BenchCommand& c : commands())
        if (c.name[0] != '\0') std::fprintf(stderr, " | bench %s ...", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}
