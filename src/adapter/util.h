// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's toolbox: the log, the fatal-error path, timers, text-file
// lines, and string and memory helpers that never return failure.
#pragma once

#include <cstdint>
#include <cstdio>

namespace adapter {

// The longest path the adapter composes itself.
constexpr int MaxFileNameSize = 256;

// False until the engine link is open; decides what quit does.
extern bool Init;
// Set by the first fatal error.
extern bool Error;
// The open log, or null when logging is off.
extern FILE* LogFile;

// Wall-clock and CPU stopwatch, in seconds.
struct my_timer_t {
    double start_real;
    double start_cpu;
    double elapsed_real;
    double elapsed_cpu;
    bool running;
};

// Clears Error and the log. The standard streams' buffering is the program's
// main's to set, before anything is written.
void util_init();

void my_random_init();
// Uniform in 0..n-1.
int my_random_int(int n);

// Decimal 64-bit integer at the start of the text; 0 when there is none.
int64_t my_atoll(const char* string);
// Nearest integer.
int my_round(double x);

// Never return null; failure is fatal.
void* my_malloc(size_t size);
void* my_realloc(void* address, size_t size);
void my_free(void* address);

// Reports an error (standard error and the log) and ends the program through quit.
[[noreturn]] void my_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the program in an orderly way: before the engine link is open the process
// ends at once, afterwards through the engine part below. After a fatal error
// the status is 1.
[[noreturn]] void quit();
// Installs the engine part of quit (used once Init is true): it stops a live
// search, tells the engine to quit and ends the process.
void quit_set_engine_quit(void (*engine_quit)());
// Flushes the streams and ends the process with that status.
[[noreturn]] void my_exit(int status);

// Opens the log for appending, line-buffered; logging stays off if it cannot be opened.
void my_log_open(const char* file_name);
// Formats into the log when one is open.
void my_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes finished text to the log as it stands (no formatting).
void my_log_text(const char* text);

// One line of at most size - 1 characters without CR/LF; false at end of file.
bool my_file_read_line(FILE* file, char string[], int size);
// The same, but a longer line is not delivered in pieces: its first size - 1
// characters come back with *too_long set, and the rest of it is skipped.
bool my_file_read_whole_line(FILE* file, char string[], int size, bool* too_long);

// The package data directory: $ZERUZARIZ_PKGDATADIR, else the one installed with the running
// program, else the one of the configured install prefix.
const char* compute_pkgdatadir();

bool my_string_empty(const char* string);
bool my_string_equal(const char* string_1, const char* string_2);
// Equal when each character is lowered.
bool my_string_case_equal(const char* string_1, const char* string_2);
char* my_strdup(const char* string);
// Frees the old string and sets null.
void my_string_clear(const char** variable);
// Frees the old string and stores a fresh copy of string.
void my_string_set(const char** variable, const char* string);

void my_timer_reset(my_timer_t* timer);
void my_timer_start(my_timer_t* timer);
// Adds the running time to the totals; a timer that is not running is left unchanged.
void my_timer_stop(my_timer_t* timer);
double my_timer_elapsed_real(const my_timer_t* timer);
double my_timer_elapsed_cpu(const my_timer_t* timer);
// CPU time over wall-clock time, 0 when no time has passed.
double my_timer_cpu_usage(const my_timer_t* timer);

} // namespace adapter
