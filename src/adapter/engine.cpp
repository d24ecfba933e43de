// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's link to the engine.
#include "engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "util.h"

namespace adapter {

engine_t Engine;

// Room for one formatted piece with its end mark: vsnprintf cuts anything beyond 4095 characters
// without reporting it.
constexpr int FormatSize = 4096;

bool engine_is_ok(const engine_t* engine) {
    return engine != nullptr && io_is_ok(&engine->io);
}

void engine_open(engine_t* engine) {
    // The descriptors are copied here, so both pipes must exist before this call; the adapter
    // reads from e2a and writes to a2e.
    engine->io.read_fd = pipefd_e2a[0];
    engine->io.write_fd = pipefd_a2e[1];
    engine->io.name = "ENGINE";
    io_init(&engine->io);
}

void engine_close(engine_t* engine) {
    io_close(&engine->io);
}

void engine_send_queue(engine_t* engine, const char* format, ...) {
    char text[FormatSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // The text is already formatted, so it goes through "%s"; otherwise a percent sign in it would
    // be taken as a new conversion.
    io_send_queue(&engine->io, "%s", text);
}

void engine_send(engine_t* engine, const char* format, ...) {
    char text[FormatSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    io_send(&engine->io, "%s", text);
}

void engine_get(engine_t* engine, char line[], int size) {
    while (!io_line_ready(&engine->io)) io_get_update(&engine->io);
    // A failed read ends the process, with status 1 if Error is set and 0 if not, so callers get
    // no failure to check.
    if (!io_get_line(&engine->io, line, size)) {
        // The engine has gone: nothing more can happen.
        my_exit(Error ? 1 : 0);
    }
}

} // namespace adapter
