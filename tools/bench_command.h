// SPDX-License-Identifier: GPL-3.0-or-later
// Sub-commands of the bench tool. Each registers itself from its own file
// (bench_search.cpp, bench_eval.cpp, bench_book.cpp).
#pragma once

struct BenchCommand {
    // First word on the command line; "" is the default (no word, or a number).
    const char* name;
    // argv[0] is the sub-command word (or "bench" for the default); returns the exit status.
    int (*run)(int argc, char** argv);
};

// Called from a static initialiser in each sub-command's file.
bool bench_register(const BenchCommand& command);
