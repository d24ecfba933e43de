// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI server: reads one command line at a time, keeps the
// position to search, turns "go" into a search request and answers.
#pragma once

#include <cstdio>

namespace engine {

// Read stream on the engine's input pipe, write stream on its output pipe;
// both unbuffered.
extern FILE* pipefd_a2e_0_stream;
extern FILE* pipefd_e2a_1_stream;

// The arguments of one "go" line, times in seconds; -1 where not given.
struct go_t {
    double wtime, btime, winc, binc, movetime;
    int movestogo, depth, mate;
    bool infinite, ponder;
    long long nodes; // -1 where not given
};

// The limits a "go" line asks of the search.
struct go_limits_t {
    bool infinite;
    bool depth_is_limited;
    int depth_limit;
    bool time_is_limited;
    double time_soft_limit; // seconds
    double time_hard_limit; // seconds
    bool node_is_limited;
    long long node_limit;
};

// Resets the protocol state and the position, then serves commands for ever.
[[noreturn]] void loop();
// Reads and executes one command line; the end of input ends the process.
void loop_step();
// Executes every command waiting on the input; called by the search's periodic check.
void event();

// The fixed tables of the chess model, the position keys, the transposition
// table's header and the book; once at engine start, before the first command.
void engine_tables_init();
// The lazy initialisation (book, hash tables, evaluation tables); done once.
void init();

// Formats one line and sends it, followed by a newline. Every line the engine
// emits goes through it; a line too long for the buffer is cut.
void send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The closing lines of a search: statistics, then "bestmove".
void send_best_move();

// Parses the words after "go"; a keyword without its value is fatal. A given
// negative time counts as 0.
void parse_go(const char* args, go_t* go);
// The search limits for the parsed "go" arguments, the side to move and the
// "Ponder" option.
go_limits_t go_limits(const go_t& go, bool black_to_move, bool ponder);

} // namespace engine
