// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's link to the engine: a line channel on the engine's pipes.
#pragma once

#include "io.h"

// The program's pipes (defined by the program shell); [0] read end, [1] write end.
extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

namespace adapter {

struct engine_t {
    io_t io;
};

extern engine_t Engine;

bool engine_is_ok(const engine_t* engine);
// Wires the channel to the engine's pipes.
void engine_open(engine_t* engine);
void engine_close(engine_t* engine);
// Formats a piece of a line / the last piece and sends the line.
void engine_send_queue(engine_t* engine, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void engine_send(engine_t* engine, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Waits for a whole line from the engine; the process ends when the engine's output ends.
void engine_get(engine_t* engine, char line[], int size);

} // namespace adapter
