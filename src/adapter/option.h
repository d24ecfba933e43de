// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's settings: a table of named string values with their defaults,
// and the reading of the configuration file zeruzariz.ini.
#pragma once

#include <cstdio>

namespace adapter {

// Fills the table with the defaults; OptionFile is the configuration file found.
void option_init();
// True when the name is known (its value is replaced by a copy); false otherwise.
bool option_set(const char* name, const char* value);
// These end the program when the name is not in the table.
const char* option_get_string(const char* name);
int option_get_int(const char* name);
double option_get_double(const char* name);
// "true", "yes" (any case) or "1".
bool option_get_bool(const char* name);

// Opens the configuration file for reading; null (errno set) when it cannot be
// opened or is a folder (which opens, but cannot be read).
FILE* option_file_open(const char* path);
// Splits one configuration line into a name and a value (comments cut, blanks
// trimmed); false when the line holds no setting. Longer texts are cut to size.
bool option_parse_line(const char* line, char name[], int name_size, char value[], int value_size);
// The decimal integer at the start of value into *number; false, leaving it
// unchanged, when the value does not start with a number.
bool option_parse_int(const char* value, int* number);
// The exact section line "[engine]" in any letter case.
bool option_is_engine_section(const char* line);
// Reads the adapter part up to the "[engine]" line, setting each known option;
// fatal when the file has no such line. In both parts a line too long for the
// 256-byte line buffer is no setting.
void option_read_adapter_part(FILE* file);
// Reads the engine part: each setting goes to send; fatal on another section line.
void option_read_engine_part(FILE* file, void (*send)(const char* name, const char* value));

} // namespace adapter
