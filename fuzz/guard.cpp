// SPDX-License-Identifier: GPL-3.0-or-later
// Process exits caught for the fuzz targets. The targets are linked with
// --wrap=exit and --wrap=_exit, so every call of the code under test to either
// comes to the wrappers below first.
#include "guard.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

// Turns an exit or _exit by the code under test into a return from guarded. The wrappers call
// caught, which stores the status and jumps back through Back; when no guarded call is active it
// runs the real function instead. One set of globals serves the process, so guarded calls must not
// nest: the inner one would overwrite Back and clear Active.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __real__exit(int status);

namespace fuzz {
namespace {

bool Active = false;
pthread_t Owner;
std::jmp_buf Back;
int Status = 0;

[[noreturn]] void caught(const char* name, int status) {
    if (!Active) {
        if (std::strcmp(name, "exit") == 0) __real_exit(status);
        __real__exit(status);
    }
    if (!pthread_equal(pthread_self(), Owner)) {
        std::fprintf(stderr, "FUZZ: %s(%d) on another thread\n", name, status);
        std::abort();
    }
    Status = status;
    std::longjmp(Back, 1);
}

} // namespace

outcome_t guarded(void (*body)(void* context), void* context) {
    outcome_t outcome{false, 0, {}};
    char* text = nullptr;
    size_t length = 0;
    FILE* capture = open_memstream(&text, &length);
    FILE* saved = stderr;
    if (capture == nullptr) std::abort();
    stderr = capture;
    Owner = pthread_self();
    Active = true;
    // setjmp gives 0 on the direct pass and 1 after the jump from caught, so the else branch runs
    // only for an exit that was caught.
    if (setjmp(Back) == 0) {
        body(context);
    } else {
        outcome.exited = true;
        outcome.status = Status;
    }
    Active = false;
    stderr = saved;
    // Closing the memory stream flushes it; only then do text and length hold everything written.
    // The buffer stays allocated after that and is freed here.
    std::fclose(capture);
    outcome.error_text.assign(text, length);
    std::free(text);
    return outcome;
}

void leave(int status) {
    caught("exit", status);
}

bool fatal_message_is(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() > n && text.compare(0, n, prefix) == 0 && text.back() == '\n' &&
           text.find('\n') == text.size() - 1;
}

void finding(const char* what, const std::string& detail, const uint8_t* data, size_t size) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\ninput (%zu bytes):\n", what, detail.c_str(), size);
    std::fwrite(data, 1, size, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace fuzz

extern "C" [[noreturn]] void __wrap_exit(int status) {
    fuzz::caught("exit", status);
}

extern "C" [[noreturn]] void __wrap__exit(int status) {
    fuzz::caught("_exit", status);
}
