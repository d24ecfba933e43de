// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's system calls.
#include "posix.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include "util.h"

namespace adapter {

// Wraps the clock, read, write and select calls so that callers need not look at errno. Failed
// clock, read and write calls end in my_fatal, except that an interrupted read or write is
// repeated and a write to a closed pipe returns quietly.
double now_real() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) == -1) {
        my_fatal("now_real(): gettimeofday(): %s\n", std::strerror(errno));
    }
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

double now_cpu() {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) == -1) {
        my_fatal("now_cpu(): getrusage(): %s\n", std::strerror(errno));
    }
    return static_cast<double>(ru.ru_utime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
}

int my_read(int fd, char buffer[], int size) {
    for (;;) {
        ssize_t n = read(fd, buffer, static_cast<size_t>(size));
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) my_fatal("my_read(): read(): %s\n", std::strerror(errno));
    }
}

void my_write(int fd, const char buffer[], int size) {
    // write may accept only part of the buffer, so the loop advances past the accepted bytes until
    // none are left.
    while (size > 0) {
        ssize_t n = write(fd, buffer, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            // EPIPE is seen here only if SIGPIPE does not end the process first.
            if (errno == EPIPE) return; // the reader has gone: the line is lost
            my_fatal("my_write(): write(): %s\n", std::strerror(errno));
        }
        buffer += n;
        size -= static_cast<int>(n);
    }
}

bool input_available(int fd) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // A zero timeout makes select poll instead of wait; end of file also counts as readable.
    struct timeval tv = {0, 0};
    int r = select(fd + 1, &set, nullptr, nullptr, &tv);
    return r > 0 && FD_ISSET(fd, &set);
}

} // namespace adapter
