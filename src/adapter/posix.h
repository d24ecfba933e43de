// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's system calls: clocks, and descriptor reads and writes that
// retry on interruption.
#pragma once

#include <cstddef>

namespace adapter {

// Wall-clock time in seconds.
double now_real();
// User CPU time of the process in seconds.
double now_cpu();
// One read; returns the bytes read (0 at end of file). Errors are fatal.
int my_read(int fd, char buffer[], int size);
// Writes everything; a reader that has gone loses the rest silently. Errors are fatal.
void my_write(int fd, const char buffer[], int size);
// True when the descriptor is readable now.
bool input_available(int fd);

} // namespace adapter
