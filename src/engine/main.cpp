// SPDX-License-Identifier: GPL-3.0-or-later
// The engine thread's entry point.
#include "main.h"

#include "option.h"
#include "protocol.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The pipes that join the engine to its peer (the adapter, or the main thread
// in UCI mode); created before the engine thread starts.
extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

namespace engine {

static FILE* open_stream(int fd, const char* mode) {
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) my_fatal("main_engine(): fdopen(): %s\n", std::strerror(errno));
    // Unbuffered both ways: output lines leave at once, and no input waits in
    // a stream buffer where input_available() could not see it.
    setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

void main_engine(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    pipefd_a2e_0_stream = open_stream(pipefd_a2e[0], "r");
    pipefd_e2a_1_stream = open_stream(pipefd_e2a[1], "w");
    my_random_init();
    option_init();
    engine_tables_init();
    loop();
}

} // namespace engine
