// Shared set-up for engine tests.
#include "engine_setup.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/option.h"
#include "engine/protocol.h"

static int InputWrite = -1;
static FILE* Sink = nullptr;

void engine_test_setup() {
    static bool done = false;
    if (done) return;
    done = true;

    engine::option_init();
    engine::engine_tables_init();
    // An input pipe that stays open: the search's poll finds only what a test queues.
    int input[2];
    if (pipe(input) != 0) std::abort();
    engine::pipefd_a2e_0_stream = fdopen(input[0], "r");
    setvbuf(engine::pipefd_a2e_0_stream, nullptr, _IONBF, 0);
    InputWrite = input[1];
    Sink = std::fopen("/dev/null", "w");
    if (engine::pipefd_a2e_0_stream == nullptr || Sink == nullptr) std::abort();
    engine::pipefd_e2a_1_stream = Sink;

    engine::option_set("OwnBook", "false");
    engine::option_set("Hash", "4");
    engine::init();
}

void engine_capture_begin() {
    FILE* file = std::tmpfile();
    if (file == nullptr) std::abort();
    engine::pipefd_e2a_1_stream = file;
}

std::string engine_capture_end() {
    FILE* file = engine::pipefd_e2a_1_stream;
    std::string text;
    if (file != Sink) {
        std::rewind(file);
        int c;
        while ((c = std::fgetc(file)) != EOF) text += static_cast<char>(c);
        std::fclose(file);
    }
    engine::pipefd_e2a_1_stream = Sink;
    return text;
}

void engine_input_line(const std::string& line) {
    const std::string bytes = line + "\n";
    if (write(InputWrite, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
}
