// SPDX-License-Identifier: GPL-3.0-or-later
// Lets a fuzz target survive the process exits of the code under test: a
// guarded call that ends the process comes back with the exit status and with
// what was written to standard error meanwhile, so the target can check that
// an input ended through the intended fatal path and not somewhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// How a guarded call ended.
struct outcome_t {
    bool exited;            // the code called exit or _exit
    int status;             // its status, when exited
    std::string error_text; // what went to the stderr stream during the call
};

// Runs body on this thread. An exit or _exit from this thread while body runs
// comes back here; one from another thread aborts (a finding). Nothing that
// body leaves on the stack is unwound, so body must hold no owning objects.
outcome_t guarded(void (*body)(void* context), void* context);

// Leaves the guarded call at once, as an exit with that status would; only
// from inside body, on its thread.
[[noreturn]] void leave(int status);

// The text is a fatal message that begins with prefix and ends with a newline.
bool fatal_message_is(const std::string& text, const char* prefix);

// Prints the message and the input, then aborts: the fuzzer records a crash.
[[noreturn]] void finding(const char* what, const std::string& detail, const uint8_t* data,
                          size_t size);

} // namespace fuzz
