// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's settings and the configuration file.
#include "option.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "util.h"

namespace adapter {

namespace {

// Keeps the settings as a table of strings, found by name without regard to case and converted to
// a number or truth value when read. option_init has to run first, as it fills in the defaults and
// picks the configuration file. That file is then read from one open stream in two steps: the
// adapter part up to the [engine] line changes the table, and the engine part after it is passed
// on to a callback.
struct option_t {
    const char* name;
    const char* value;
};

// Values are private heap copies; option_init puts the defaults in.
option_t Option[] = {
    {"OptionFile", nullptr},  {"EngineName", nullptr},        {"Log", nullptr},
    {"LogFile", nullptr},     {"Chess960", nullptr},          {"Resign", nullptr},
    {"ResignMoves", nullptr}, {"ResignScore", nullptr},       {"MateScore", nullptr},
    {"Book", nullptr},        {"BookFile", nullptr},          {"BookRandom", nullptr},
    {"BookWorst", nullptr},   {"BookLearn", nullptr},         {"KibitzMove", nullptr},
    {"KibitzPV", nullptr},    {"KibitzCommand", nullptr},     {"KibitzDelay", nullptr},
    {"ShowPonder", nullptr},  {"UCIVersion", nullptr},        {"CanPonder", nullptr},
    {"SyncStop", nullptr},    {"PromoteWorkAround", nullptr}, {nullptr, nullptr},
};

constexpr const char* ConfigName = "zeruzariz.ini";
// Room for a configuration line; a longer one is no setting (its value would be
// cut, and its rest must not be read as a line of its own).
constexpr int LineSize = 256;

// A linear search that ends at the entry with a null name; that entry must stay last in the table.
option_t* option_find(const char* name) {
    for (option_t* opt = Option; opt->name != nullptr; ++opt) {
        if (my_string_case_equal(opt->name, name)) return opt;
    }
    return nullptr;
}

const char* option_value(const char* name) {
    const option_t* opt = option_find(name);
    if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
    return opt->value;
}

// Copies at most size - 1 characters of [begin, end) after trimming spaces.
bool copy_trimmed(const char* begin, const char* end, char out[], int size) {
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    // Nothing but spaces counts as no text, and out is left as it was.
    if (begin == end) return false;
    size_t len = static_cast<size_t>(end - begin);
    // Cutting comes after trimming, so leading spaces use up no room.
    if (len > static_cast<size_t>(size - 1)) len = static_cast<size_t>(size - 1);
    std::memcpy(out, begin, len);
    out[len] = '\0';
    return true;
}

// The configuration file: in the current directory, else in the package data directory.
void find_option_file() {
    // Opened just to see that it is a readable file; the stream is closed at once and the name is
    // kept.
    if (FILE* file = option_file_open(ConfigName)) {
        std::fclose(file);
        option_set("OptionFile", ConfigName);
        return;
    }
    char path[MaxFileNameSize];
    int len = std::snprintf(path, sizeof(path), "%s/%s", compute_pkgdatadir(), ConfigName);
    // A path that does not fit names no file we could open: use the plain name,
    // which then fails to open with a clear message.
    option_set("OptionFile", (len >= 0 && len < MaxFileNameSize) ? path : ConfigName);
}

} // namespace

FILE* option_file_open(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return nullptr;
    struct stat info;
    // On Linux, fopen with "r" succeeds on a directory and the failure would show up later on
    // reading, so the type is checked here.
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        // Set after fclose, which may itself change errno.
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

void option_init() {
    option_set("EngineName", "VESK Chess");
    option_set("Log", "false");
    option_set("LogFile", "adapter.log");
    option_set("Chess960", "false");
    option_set("Resign", "false");
    option_set("ResignMoves", "3");
    option_set("ResignScore", "600");
    option_set("MateScore", "10000");
    option_set("Book", "false");
    option_set("BookFile", "book.bin");
    option_set("BookRandom", "true");
    option_set("BookWorst", "false");
    option_set("BookLearn", "false");
    option_set("KibitzMove", "false");
    option_set("KibitzPV", "false");
    option_set("KibitzCommand", "tellall");
    option_set("KibitzDelay", "5");
    option_set("ShowPonder", "true");
    option_set("UCIVersion", "2");
    option_set("CanPonder", "false");
    option_set("SyncStop", "false");
    option_set("PromoteWorkAround", "false");
    // Supplies OptionFile, the one entry not given a default above.
    find_option_file();
}

bool option_set(const char* name, const char* value) {
    option_t* opt = option_find(name);
    if (opt == nullptr) return false;
    // Replaces the stored string, so a pointer got earlier from option_get_string should not be
    // used after this.
    my_string_set(&opt->value, value);
    return true;
}

const char* option_get_string(const char* name) {
    return option_value(name);
}

int option_get_int(const char* name) {
    // Out-of-range values are clamped (atoi would be undefined there), and
    // symmetrically so that callers may negate or take the absolute value.
    long value = std::strtol(option_value(name), nullptr, 10);
    // On overflow strtol returns the limit of long, which these tests also bring into range:
    // "3000000000" gives 2147483647 and "-3000000000" gives -2147483647. A value without leading
    // digits gives 0.
    if (value > INT_MAX) return INT_MAX;
    if (value < -INT_MAX) return -INT_MAX;
    return static_cast<int>(value);
}

double option_get_double(const char* name) {
    return std::strtod(option_value(name), nullptr);
}

// Whatever is not one of these three words counts as false, "on" and an empty value included.
bool option_get_bool(const char* name) {
    const char* value = option_value(name);
    return my_string_case_equal(value, "true") || my_string_case_equal(value, "yes") ||
           my_string_equal(value, "1");
}

// Cuts the comment off first and then splits at the first '='. " BookFile = a=b.bin ; mine" gives
// "BookFile" and "a=b.bin", while "#Log = true" has no '=' left and is no setting. An empty name
// or value also gives false, so "BookFile =" keeps the old value.
bool option_parse_line(const char* line, char name[], int name_size, char value[], int value_size) {
    const char* end = line + std::strlen(line);
    if (const char* semi = std::strchr(line, ';')) end = semi;
    // Searches just up to end, so a '#' behind a ';' plays no part.
    if (const char* hash = static_cast<const char*>(std::memchr(line, '#', end - line))) end = hash;
    const char* equal = static_cast<const char*>(std::memchr(line, '=', end - line));
    if (equal == nullptr) return false;
    if (!copy_trimmed(line, equal, name, name_size)) return false;
    return copy_trimmed(equal + 1, end, value, value_size);
}

bool option_parse_int(const char* value, int* number) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE must be
    // wiped first.
    errno = 0;
    long parsed = std::strtol(value, &end, 10);
    // end equals value when no digit was found, as for "-". The test of the first character
    // refuses leading blanks, which strtol would skip. Text after the number is accepted: "12x"
    // gives 12.
    if (end == value ||
        !(std::isdigit(static_cast<unsigned char>(*value)) || *value == '-' || *value == '+')) {
        return false;
    }
    // Where long is wider than int, the comparisons catch what ERANGE does not. Unlike
    // option_get_int, this refuses such values instead of clamping them.
    if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) return false;
    *number = static_cast<int>(parsed);
    return true;
}

bool option_is_engine_section(const char* line) {
    return my_string_case_equal(line, "[engine]");
}

void option_read_adapter_part(FILE* file) {
    char line[LineSize], name[LineSize], value[LineSize];
    bool too_long = false;
    while (my_file_read_whole_line(file, line, sizeof(line), &too_long)) {
        if (too_long) continue;
        // Leaves the stream just behind the section line, where option_read_engine_part has to
        // start.
        if (option_is_engine_section(line)) return;
        if (option_parse_line(line, name, sizeof(name), value, sizeof(value))) {
            option_set(name, value); // unknown names are ignored
        }
    }
    // Reached at the end of the file without an [engine] line.
    my_fatal("parse_option(): missing [Engine] section\n");
}

void option_read_engine_part(FILE* file, void (*send)(const char* name, const char* value)) {
    char line[LineSize], name[LineSize], value[LineSize];
    bool too_long = false;
    while (my_file_read_whole_line(file, line, sizeof(line), &too_long)) {
        // Tested before too_long, so an overlong line starting with '[' is fatal too, as is a
        // second [engine] line.
        if (line[0] == '[') my_fatal("parse_option(): unknown section %s\n", line);
        // send gets pointers into local buffers that the next setting overwrites, so it must copy
        // what it wants to keep.
        if (!too_long && option_parse_line(line, name, sizeof(name), value, sizeof(value)))
            send(name, value);
    }
}

} // namespace adapter
