// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the adapter's configuration file, zeruzariz.ini. Both parts
// are read as at start-up; every setting of the engine part must come out as
// a name and a value of one line each, and the file may end the process only
// through the section errors.
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/option.h"
#include "adapter/util.h"
#include "guard.h"

using namespace adapter;

namespace {

const uint8_t* Data;
size_t Size;
int Settings;

void engine_setting(const char* name, const char* value) {
    const size_t n = std::strlen(name), v = std::strlen(value);
    if (n == 0 || n >= 256 || v >= 256 || std::strpbrk(name, "\r\n") != nullptr ||
        std::strpbrk(value, "\r\n") != nullptr)
        fuzz::finding("engine setting out of shape", std::string(name) + " = " + value, Data, Size);
    int number = 0;
    option_parse_int(value, &number);
    ++Settings;
}

void read_file(void* context) {
    FILE* file = static_cast<FILE*>(context);
    option_read_adapter_part(file);
    option_read_engine_part(file, engine_setting);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    util_init();
    option_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Data = data;
    Size = size;
    Error = false;
    option_init();
    // fmemopen cannot open an empty buffer for reading on every system.
    std::string text(reinterpret_cast<const char*>(data), size);
    text += '\0';
    FILE* file = fmemopen(&text[0], size == 0 ? 1 : size, "r");
    if (file == nullptr) std::abort();
    if (size == 0) std::fgetc(file);
    const fuzz::outcome_t out = fuzz::guarded(read_file, file);
    std::fclose(file);
    if (out.exited) {
        if (out.status != 1)
            fuzz::finding("ended with a status other than 1", out.error_text, data, size);
        if (!fuzz::fatal_message_is(out.error_text, "parse_option(): missing [Engine] section") &&
            !fuzz::fatal_message_is(out.error_text, "parse_option(): unknown section "))
            fuzz::finding("ended with another message", out.error_text, data, size);
        return 0;
    }
    // Whatever the file set, every setting still reads as each type.
    for (const char* name :
         {"EngineName",  "Log",        "LogFile",  "Chess960",         "Resign",      "ResignMoves",
          "ResignScore", "MateScore",  "Book",     "BookFile",         "BookRandom",  "BookWorst",
          "BookLearn",   "KibitzMove", "KibitzPV", "KibitzCommand",    "KibitzDelay", "ShowPonder",
          "UCIVersion",  "CanPonder",  "SyncStop", "PromoteWorkAround"}) {
        if (option_get_string(name) == nullptr) fuzz::finding("setting lost", name, data, size);
        option_get_int(name);
        option_get_double(name);
        option_get_bool(name);
    }
    return 0;
}
