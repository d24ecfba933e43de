// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's small toolbox: fatal errors, line input, memory and string
// helpers, random numbers, clocks and timers. Private to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace engine {

// A stopwatch of wall-clock and user CPU time, in seconds.
struct my_timer_t {
    double start_real;
    double start_cpu;
    double elapsed_real;
    double elapsed_cpu;
    bool running;
};

// Writes the message to standard error and ends the process with status 1.
[[noreturn]] void my_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads one line of at most size-1 characters, cut at the first newline (and
// a carriage return just before it). False at the end of the stream; a read error is fatal.
bool my_file_read_line(FILE* stream, char* buffer, int size);

// Allocation that never returns null: failure is fatal.
void* my_malloc(std::size_t size);
char* my_strdup(const char* text);
void my_free(void* address);

// Frees the text held in *slot and stores a fresh copy of text there.
void my_string_set(const char** slot, const char* text);

// Equality ignoring letter case.
bool my_string_equal(const char* a, const char* b);

// The package data directory: $ZERUZARIZ_PKGDATADIR, else the one installed with the running
// program, else the one of the configured install prefix.
const char* compute_pkgdatadir();

// Decimal 64-bit conversion (leading integer part, 0 if none).
int64_t my_atoll(const char* text);

// Seeds the process-wide generator from the clock.
void my_random_init();
// A pseudo-random integer in 0..n-1 (0 when n <= 0).
int my_random(int n);

// Wall-clock seconds, and user CPU seconds of the whole process.
double now_real();
double now_cpu();

void my_timer_reset(my_timer_t* timer);
void my_timer_start(my_timer_t* timer);
// Adds the running span to the totals and stops the timer.
void my_timer_stop(my_timer_t* timer);
// Elapsed time so far (including a running span), never below 0.
double my_timer_elapsed_real(const my_timer_t* timer);
double my_timer_elapsed_cpu(const my_timer_t* timer);
// CPU time over real time, in 0..1; 0 while either is not positive.
double my_timer_cpu_usage(const my_timer_t* timer);

} // namespace engine
