// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's toolbox.
#include "util.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "posix.h"

namespace adapter {

bool Init = false;
bool Error = false;
FILE* LogFile = nullptr;

// The engine part of quit, installed by main_adapter with the engine link.
static void (*EngineQuit)() = nullptr;

// Call this before my_log_open: LogFile is set to null without being closed, so a log opened
// earlier would no longer be reachable.
void util_init() {
    Error = false;
    LogFile = nullptr;
    // A write to a peer that has gone must fail with EPIPE (the line is then
    // dropped), not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
}

// The seed is the time in whole seconds, so two runs started within the same second draw the same
// sequence.
void my_random_init() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int my_random_int(int n) {
    if (n <= 0) return 0;
    // Dividing by RAND_MAX + 1 keeps r below 1; the sum is done in double because it could
    // overflow an int. With n = 6 and r = 0.99, r * n is 5.94 and the cast gives 5.
    double r = static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1.0);
    int value = static_cast<int>(r * n);
    return value < n ? value : n - 1;
}

// Text after the digits is ignored, so "12abc" gives 12; a number out of range comes back as the
// nearest 64-bit limit.
int64_t my_atoll(const char* string) {
    if (string == nullptr) return 0;
    return std::strtoll(string, nullptr, 10);
}

int my_round(double x) {
    // The cast truncates toward zero, so a half is first added away from zero: 2.5 goes through
    // 3.0 to 3, and -2.5 through -3.0 to -3.
    return static_cast<int>(x < 0 ? x - 0.5 : x + 0.5);
}

void* my_malloc(size_t size) {
    // malloc(0) may return null without having failed; asking for one byte instead makes null mean
    // failure alone.
    void* address = std::malloc(size == 0 ? 1 : size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return address;
}

// A null address makes this a plain allocation. After the call only the result may be used,
// because the block may have moved.
void* my_realloc(void* address, size_t size) {
    void* result = std::realloc(address, size == 0 ? 1 : size);
    if (result == nullptr) my_fatal("my_realloc(): realloc(): %s\n", std::strerror(errno));
    return result;
}

void my_free(void* address) {
    std::free(address);
}

void my_exit(int status) {
    // Only the streams the adapter writes are flushed: flushing every stream
    // would wait for the lock of one another thread is blocked reading. No
    // destructors run: the other threads may still be using the globals.
    std::fflush(stdout);
    std::fflush(stderr);
    if (LogFile != nullptr) std::fflush(LogFile);
    _exit(status);
}

void my_fatal(const char* format, ...) {
    char message[4096];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    std::fputs(message, stderr);
    my_log_text(message);
    // The first call sets Error before it enters quit. If the engine part run by quit fails in
    // turn, the second call finds Error set and leaves through my_exit, so my_fatal and quit
    // cannot call each other without end.
    if (Error) {
        my_log("KORBIDEX *** RECURSIVE ERROR ***\n");
        my_exit(1);
    }
    Error = true;
    quit();
}

void quit() {
    my_log("KORBIDEX *** QUIT ***\n");
    if (Init && EngineQuit != nullptr) EngineQuit();
    my_exit(Error ? 1 : 0);
}

void quit_set_engine_quit(void (*engine_quit)()) {
    EngineQuit = engine_quit;
}

void my_log_open(const char* file_name) {
    LogFile = std::fopen(file_name, "a");
    // setvbuf has to come before the first write to the stream. Line buffering then passes each
    // finished line on without waiting for the flush in my_exit.
    if (LogFile != nullptr) std::setvbuf(LogFile, nullptr, _IOLBF, 0);
}

void my_log(const char* format, ...) {
    if (LogFile == nullptr) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(LogFile, format, ap);
    va_end(ap);
}

void my_log_text(const char* text) {
    if (LogFile != nullptr) std::fputs(text, LogFile);
}

// Drops the line ends.
static void remove_line_ends(char string[]) {
    // dst never gets ahead of src, so the text can be compacted in place. A CR in the middle of
    // the line is dropped as well.
    char* dst = string;
    for (const char* src = string; *src != '\0'; ++src) {
        if (*src != '\r' && *src != '\n') *dst++ = *src;
    }
    *dst = '\0';
}

// fgets with the fatal error of the line readers.
static bool read_piece(FILE* file, char string[], int size) {
    if (std::fgets(string, size, file) != nullptr) return true;
    // A null from fgets means end of file or an error, and ferror tells them apart. A last line
    // without a line feed is still delivered; false comes with the next call.
    if (std::ferror(file)) my_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
    return false;
}

bool my_file_read_line(FILE* file, char string[], int size) {
    if (!read_piece(file, string, size)) return false;
    remove_line_ends(string);
    return true;
}

bool my_file_read_whole_line(FILE* file, char string[], int size, bool* too_long) {
    *too_long = false;
    if (!read_piece(file, string, size)) return false;
    size_t len = std::strlen(string);
    // A full buffer without its line feed: the line may go on.
    if (len > 0 && len + 1 == static_cast<size_t>(size) && string[len - 1] != '\n') {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
            // With size 8, "abcdefg" followed by CR LF fills the buffer and leaves only the line
            // end, so it is not too long; an eighth letter would be read here and set the flag.
            if (c != '\r') *too_long = true;
        }
        if (std::ferror(file)) my_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
    }
    remove_line_ends(string);
    return true;
}

// The package data directory of the install this program was run from, found from the
// program's own path, so an install under another prefix finds its own data; a program run
// from its build folder finds the data built beside it. Null when there is neither.
static const char* installed_pkgdatadir() {
    static const std::string dir = [] {
        char path[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length <= 0) return std::string();
        path[length] = '\0';
        char* slash = std::strrchr(path, '/');
        if (slash == nullptr) return std::string();
        const std::string bindir(path, slash + 1);
        for (const char* relative : {ZZ_PKGDATADIR_FROM_BINDIR, "share/zeruzariz"}) {
            const std::string data = bindir + relative;
            char real[PATH_MAX];
            struct stat info;
            if (realpath(data.c_str(), real) == nullptr || stat(real, &info) != 0 ||
                !S_ISDIR(info.st_mode) || std::strlen(real) >= MaxFileNameSize)
                continue;
            return std::string(real);
        }
        return std::string();
    }();
    return dir.empty() ? nullptr : dir.c_str();
}

const char* compute_pkgdatadir() {
    if (const char* dir = std::getenv("ZERUZARIZ_PKGDATADIR")) return dir;
    if (const char* dir = installed_pkgdatadir()) return dir;
    return ZZ_PKGDATADIR;
}

bool my_string_empty(const char* string) {
    return string == nullptr || string[0] == '\0';
}

bool my_string_equal(const char* string_1, const char* string_2) {
    return std::strcmp(string_1, string_2) == 0;
}

bool my_string_case_equal(const char* string_1, const char* string_2) {
    for (;; ++string_1, ++string_2) {
        // tolower accepts only unsigned char values and EOF, so a negative plain char must be
        // converted first.
        int c1 = std::tolower(static_cast<unsigned char>(*string_1));
        int c2 = std::tolower(static_cast<unsigned char>(*string_2));
        if (c1 != c2) return false;
        if (c1 == '\0') return true;
    }
}

// The caller owns the copy and releases it with my_free; string must not be null.
char* my_strdup(const char* string) {
    size_t size = std::strlen(string) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    std::memcpy(copy, string, size);
    return copy;
}

void my_string_clear(const char** variable) {
    if (*variable != nullptr) {
        my_free(const_cast<char*>(*variable));
        *variable = nullptr;
    }
}

void my_string_set(const char** variable, const char* string) {
    // Copy first: string may be the old value itself.
    char* copy = my_strdup(string);
    my_string_clear(variable);
    *variable = copy;
}

void my_timer_reset(my_timer_t* timer) {
    timer->start_real = 0.0;
    timer->start_cpu = 0.0;
    timer->elapsed_real = 0.0;
    timer->elapsed_cpu = 0.0;
    timer->running = false;
}

// The totals are kept, so start and stop pairs add up until my_timer_reset. Starting a running
// timer replaces its start times, and the stretch before that is not counted.
void my_timer_start(my_timer_t* timer) {
    timer->running = true;
    timer->start_real = now_real();
    timer->start_cpu = now_cpu();
}

void my_timer_stop(my_timer_t* timer) {
    if (!timer->running) return; // its starts are not times: nothing to add
    timer->elapsed_real += now_real() - timer->start_real;
    timer->elapsed_cpu += now_cpu() - timer->start_cpu;
    timer->start_real = 0.0;
    timer->start_cpu = 0.0;
    timer->running = false;
}

double my_timer_elapsed_real(const my_timer_t* timer) {
    double elapsed = timer->elapsed_real;
    // The unfinished stretch is added to the local sum only, so a running timer can be read
    // repeatedly without disturbing it.
    if (timer->running) elapsed += now_real() - timer->start_real;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_elapsed_cpu(const my_timer_t* timer) {
    double elapsed = timer->elapsed_cpu;
    if (timer->running) elapsed += now_cpu() - timer->start_cpu;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_cpu_usage(const my_timer_t* timer) {
    double real = my_timer_elapsed_real(timer);
    return real > 0.0 ? my_timer_elapsed_cpu(timer) / real : 0.0;
}

} // namespace adapter
