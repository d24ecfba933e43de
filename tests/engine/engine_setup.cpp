// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for engine tests.
#include "engine_setup.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/option.h"
#include "engine/protocol.h"

// Connects the engine's two streams to a private pipe and a null sink, so tests can feed it lines
// and collect its output within one process. engine_test_setup must run first, since capture and
// input rely on the handles it opens.
static int InputWrite = -1;
static FILE* Sink = nullptr;

static FILE* Input = nullptr;

void engine_test_setup() {
    static bool done = false;
    if (!done) {
        done = true;
        engine::option_init();
        engine::engine_tables_init();
        // An input pipe that stays open: the search's poll finds only what a test queues.
        int input[2];
        if (pipe(input) != 0) std::abort();
        Input = fdopen(input[0], "r");
        InputWrite = input[1];
        Sink = std::fopen("/dev/null", "w");
        if (Input == nullptr || Sink == nullptr) std::abort();
        // Unbuffered, so stdio cannot read ahead and hide queued lines from a poll on the
        // descriptor.
        setvbuf(Input, nullptr, _IONBF, 0);
        engine::option_set("OwnBook", "false");
        engine::option_set("Hash", "4");
        engine::pipefd_a2e_0_stream = Input;
        engine::pipefd_e2a_1_stream = Sink;
        engine::init();
    }
    // Other tests in the same program may have pointed the streams elsewhere.
    engine::pipefd_a2e_0_stream = Input;
    engine::pipefd_e2a_1_stream = Sink;
}

void engine_capture_begin() {
    FILE* file = std::tmpfile();
    if (file == nullptr) std::abort();
    engine::pipefd_e2a_1_stream = file;
}

std::string engine_capture_end() {
    FILE* file = engine::pipefd_e2a_1_stream;
    std::string text;
    // With no capture under way the stream is still Sink, which must stay open for later tests;
    // the result is then empty.
    if (file != Sink) {
        std::rewind(file);
        int c;
        while ((c = std::fgetc(file)) != EOF) text += static_cast<char>(c);
        // Closing a tmpfile also deletes it.
        std::fclose(file);
    }
    engine::pipefd_e2a_1_stream = Sink;
    return text;
}

void engine_input_line(const std::string& line) {
    const std::string bytes = line + "\n";
    // Written straight to the descriptor, so the line is readable at once without a flush.
    if (write(InputWrite, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
}
