// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's toolbox.
#include "util.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace engine {

void my_fatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

bool my_file_read_line(FILE* stream, char* buffer, int size) {
    // fgets ends the text right after the last character it read: a zero in
    // the last cell and no newline before it mean that the buffer was filled
    // (judged by count, so that a zero byte inside a line changes nothing).
    if (size >= 2) buffer[size - 1] = 1;
    if (std::fgets(buffer, size, stream) == nullptr) {
        if (std::feof(stream)) return false;
        my_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
    }
    const bool filled = size >= 2 && buffer[size - 1] == '\0' && buffer[size - 2] != '\n';
    char* newline = std::strchr(buffer, '\n');
    if (newline != nullptr) {
        // A GUI that ends its lines with CR LF means the same commands.
        if (newline > buffer && newline[-1] == '\r') newline--;
        *newline = '\0';
    }
    if (filled && !std::feof(stream)) {
        // The line is longer than the buffer: keep its head and drop the rest,
        // so that the tail is not taken for a command of its own.
        int c;
        while ((c = std::getc(stream)) != EOF && c != '\n') {
        }
        if (c == EOF && std::ferror(stream))
            my_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
    }
    return true;
}

void* my_malloc(std::size_t size) {
    void* address = std::malloc(size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return address;
}

char* my_strdup(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    std::memcpy(copy, text, size);
    return copy;
}

void my_free(void* address) {
    std::free(address);
}

void my_string_set(const char** slot, const char* text) {
    // Copy first: text may be the string that is being replaced.
    char* copy = my_strdup(text);
    if (*slot != nullptr) my_free(const_cast<char*>(*slot));
    *slot = copy;
}

bool my_string_equal(const char* a, const char* b) {
    for (;; a++, b++) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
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
                !S_ISDIR(info.st_mode))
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

int64_t my_atoll(const char* text) {
    return std::strtoll(text, nullptr, 10);
}

void my_random_init() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int my_random(int n) {
    if (n <= 0) return 0;
    double r = static_cast<double>(std::rand()) / 2147483648.0 * n;
    int value = static_cast<int>(r);
    return value < n ? value : n - 1;
}

double now_real() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) == -1)
        my_fatal("now_real(): gettimeofday(): %s\n", std::strerror(errno));
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

double now_cpu() {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) == -1)
        my_fatal("now_cpu(): getrusage(): %s\n", std::strerror(errno));
    return static_cast<double>(ru.ru_utime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
}

void my_timer_reset(my_timer_t* timer) {
    timer->start_real = 0.0;
    timer->start_cpu = 0.0;
    timer->elapsed_real = 0.0;
    timer->elapsed_cpu = 0.0;
    timer->running = false;
}

void my_timer_start(my_timer_t* timer) {
    timer->running = true;
    timer->start_real = now_real();
    timer->start_cpu = now_cpu();
}

void my_timer_stop(my_timer_t* timer) {
    if (timer->running) {
        timer->elapsed_real += now_real() - timer->start_real;
        timer->elapsed_cpu += now_cpu() - timer->start_cpu;
    }
    timer->start_real = 0.0;
    timer->start_cpu = 0.0;
    timer->running = false;
}

double my_timer_elapsed_real(const my_timer_t* timer) {
    double elapsed = timer->elapsed_real;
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
    double cpu = my_timer_elapsed_cpu(timer);
    if (real <= 0.0 || cpu <= 0.0) return 0.0;
    double usage = cpu / real;
    return usage > 1.0 ? 1.0 : usage;
}

} // namespace engine
