// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a sequence of UCI lines through the engine's protocol loop.
// The lines wait on a pipe whose far end is closed, so every search ends at
// its next input check, where the end of the input ends the "process". Each
// input starts from a fresh protocol state, option table and hash table.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/book.h"
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine/trans.h"
#include "guard.h"

// The program shell defines the pipes; only their read ends matter here.
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};

using namespace engine;

namespace {

// Hash sizes above this would cost the fuzzer its memory, not find faults.
constexpr long HashLimitMb = 16;

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The input without the setoption lines that would ask for a large hash table
// or for search threads.
std::string script_of(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string script;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::string low = lower(line);
        const size_t value = low.find("value ");
        const bool big_hash = low.compare(0, 10, "setoption ") == 0 &&
                              low.find("hash") != std::string::npos && value != std::string::npos &&
                              std::strtol(line.c_str() + value + 6, nullptr, 10) > HashLimitMb;
        // An exit is caught here by leaving the loop's stack: helper threads would
        // search on into the next input, so the search keeps to one thread.
        const bool threads =
            low.compare(0, 10, "setoption ") == 0 && low.find("threads") != std::string::npos;
        if (!big_hash && !threads) script += line + (end < text.size() ? "\n" : "");
        start = end + 1;
    }
    return script;
}

void serve(void*) {
    loop();
}

// The first word of every line the engine may send.
bool known_line(const std::string& line) {
    for (const char* word : {"id ", "option ", "uciok", "readyok", "info ", "bestmove "}) {
        if (line.compare(0, std::strlen(word), word) == 0) return true;
    }
    return false;
}

} // namespace

// Every input ends through exit, which leaves the loop's stack without
// unwinding it: what that stack owned is no leak of the engine.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    option_init();
    engine_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script = script_of(data, size);
    if (script.size() > 60000) return 0; // must fit in the pipe at once

    int fds[2];
    if (pipe(fds) != 0) std::abort();
    if (write(fds[1], script.data(), script.size()) != static_cast<ssize_t>(script.size()))
        std::abort();
    close(fds[1]);
    pipefd_a2e[0] = fds[0];
    pipefd_a2e_0_stream = fdopen(fds[0], "r");
    std::setvbuf(pipefd_a2e_0_stream, nullptr, _IONBF, 0);
    char* output = nullptr;
    size_t output_size = 0;
    pipefd_e2a_1_stream = open_memstream(&output, &output_size);

    option_init();
    // The smallest table: the fuzzer's time goes to the protocol, not to clearing memory.
    option_set("Hash", "4");
    if (Trans.table != nullptr) trans_free(&Trans);
    book_close();
    const fuzz::outcome_t out = fuzz::guarded(serve, nullptr);

    std::fclose(pipefd_a2e_0_stream);
    std::fclose(pipefd_e2a_1_stream);
    const std::string sent(output, output_size);
    std::free(output);

    if (!out.exited) fuzz::finding("the loop returned", "", data, size);
    if (out.status == 1) {
        if (!fuzz::fatal_message_is(out.error_text, "parse_go(): missing argument") &&
            !fuzz::fatal_message_is(out.error_text, "board_from_fen(): bad FEN (pos=") &&
            !fuzz::fatal_message_is(out.error_text, "board_init_list(): illegal position"))
            fuzz::finding("fatal error of an unexpected kind", out.error_text, data, size);
    } else if (out.status != 0) {
        fuzz::finding("ended with an unexpected status", out.error_text, data, size);
    } else if (!out.error_text.empty()) {
        fuzz::finding("wrote to standard error", out.error_text, data, size);
    }
    size_t start = 0;
    while (start < sent.size()) {
        size_t end = sent.find('\n', start);
        if (end == std::string::npos) fuzz::finding("unfinished output line", sent, data, size);
        const std::string line = sent.substr(start, end - start);
        if (!known_line(line)) fuzz::finding("unknown output line", line, data, size);
        start = end + 1;
    }
    return 0;
}
