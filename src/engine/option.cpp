// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's option table.
#include "option.h"

#include "protocol.h"
#include "syzygy.h"
#include "util.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace engine {

// Holds the engine's settings as text in one table, searched by name up to the entry with a null
// name. option_init() must run before anything is read, because the value pointers start as null.
// option_set() stores new text without checking it against the type or range; the getters convert
// it on each read, so a bad number is corrected there and not when it is set. Setting an unknown
// name just returns false, while reading one is fatal.
option_t Option[] = {
    {"Hash", true, "16", "spin", "min 4 max 65536", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "book_small.bin", "string", "", nullptr},
    {"NullMove Pruning", true, "Fail High", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", true, "3", "spin", "min 1 max 3", nullptr},
    {"Verification Search", true, "Endgame", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", true, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", true, "true", "check", "", nullptr},
    {"History Threshold", true, "60", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", true, "false", "check", "", nullptr},
    {"Futility Margin", true, "100", "spin", "min 0 max 500", nullptr},
    {"Delta Pruning", true, "false", "check", "", nullptr},
    {"Delta Margin", true, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", true, "1", "spin", "min 0 max 2", nullptr},
    {"Material", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", true, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", true, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", true, "100", "spin", "min 0 max 400", nullptr},
    {"Threads", true, "1", "spin", "min 1 max 256", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 256", nullptr},
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "1500", "spin", "min 800 max 2400", nullptr},
    // Not listed: a seed for the levels' random choices, for tests; 0 seeds them anew.
    {"Level Seed", false, "0", "string", "", nullptr},
    // Endgame tablebases, declared only when the build probes them.
    {"SyzygyPath", SyzygyBuilt, "<empty>", "string", "", nullptr},
    {"SyzygyProbeDepth", SyzygyBuilt, "1", "spin", "min 1 max 100", nullptr},
    {"Syzygy50MoveRule", SyzygyBuilt, "true", "check", "", nullptr},
    {"SyzygyProbeLimit", SyzygyBuilt, "7", "spin", "min 0 max 7", nullptr},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

static option_t* option_find(const char* name) {
    for (option_t* opt = Option; opt->name != nullptr; opt++)
        if (my_string_equal(opt->name, name)) return opt;
    return nullptr;
}

// The getters go through this lookup, so they use the entry without a null test of their own.
static option_t* option_get(const char* name) {
    option_t* opt = option_find(name);
    if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
    return opt;
}

// Reads the number after a word such as "min " in a range text.
static bool range_bound(const char* extra, const char* word, long* bound) {
    // The word includes its trailing space, so the number starts right behind it: "max " in "min 4
    // max 65536" leaves strtol at 65536.
    const char* at = std::strstr(extra, word);
    // The bound is left untouched when the word is missing, so the caller's initial limit stays in
    // force.
    if (at == nullptr) return false;
    *bound = std::strtol(at + std::strlen(word), nullptr, 10);
    return true;
}

void option_init() {
    for (option_t* opt = Option; opt->name != nullptr; opt++) my_string_set(&opt->value, opt->init);
}

bool option_set(const char* name, const char* value) {
    option_t* opt = option_find(name);
    if (opt == nullptr) return false;
    my_string_set(&opt->value, value);
    return true;
}

const char* option_get_string(const char* name) {
    return option_get(name)->value;
}

// With "Hash" (4 to 65536), the text "2" reads as 4 and "100000" as 65536. Text that does not
// start with a number parses as 0 and is then clamped the same way, giving 4.
int option_get_int(const char* name) {
    const option_t* opt = option_get(name);
    // A value set by a GUI is stored as given; clamp it here so that no reader
    // computes with a number outside what the option advertises.
    long long value = std::strtoll(opt->value, nullptr, 10);
    // Options of other types keep the int limits. Parsing to long long first means that a huge
    // number is cut to INT_MAX here and does not wrap in the final cast.
    long min = INT_MIN, max = INT_MAX;
    if (std::strcmp(opt->type, "spin") == 0) {
        range_bound(opt->extra, "min ", &min);
        range_bound(opt->extra, "max ", &max);
    }
    if (value < min) value = min;
    if (value > max) value = max;
    return static_cast<int>(value);
}

// Any other text counts as false, so "on" does not switch an option on.
bool option_get_bool(const char* name) {
    const char* value = option_get(name)->value;
    return my_string_equal(value, "true") || my_string_equal(value, "yes") ||
           my_string_equal(value, "1");
}

// The text sent after "default" is the current value, so option_init() has to come first.
void option_list() {
    for (const option_t* opt = Option; opt->name != nullptr; opt++) {
        // Undeclared entries can still be set and read by name. The Syzygy entries stay in the
        // table in every build, so reading them is never fatal.
        if (!opt->declared) continue;
        // Options without a range or choice list take the shorter form, which leaves no trailing
        // space on the line.
        if (opt->extra != nullptr && opt->extra[0] != '\0') {
            send("option name %s type %s default %s %s", opt->name, opt->type, opt->value,
                 opt->extra);
        } else {
            send("option name %s type %s default %s", opt->name, opt->type, opt->value);
        }
    }
}

} // namespace engine
