// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI options: a fixed table of named values kept as text and
// converted where they are read.
#pragma once

namespace engine {

// One option: its UCI declaration and its current value.
struct option_t {
    const char* name;
    bool declared;     // listed in the answer to "uci"
    const char* init;  // built-in default
    const char* type;  // UCI type word
    const char* extra; // UCI range or choice list, may be empty
    const char* value; // private copy, null until option_init()
};

// The table, ended by an entry whose name is null.
extern option_t Option[];

// Gives every entry a copy of its default.
void option_init();
// Replaces the value of the named entry (case ignored); false for an unknown name.
bool option_set(const char* name, const char* value);
// Value lookups (case ignored); an unknown name is fatal.
const char* option_get_string(const char* name);
// The decimal value; for a spin option it is clamped to the advertised min..max.
int option_get_int(const char* name);
// True for "true", "yes" and "1" (case ignored).
bool option_get_bool(const char* name);
// Sends one "option" line per declared entry, in table order.
void option_list();

} // namespace engine
