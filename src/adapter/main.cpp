// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the protocol adapter: tables, configuration file, log, engine
// handshake and engine options, book; then the xboard command loop.
#include "main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adapter.h"
#include "attack.h"
#include "book.h"
#include "engine.h"
#include "hash.h"
#include "option.h"
#include "piece.h"
#include "square.h"
#include "uci.h"
#include "util.h"

namespace adapter {

pthread_mutex_t adapter_init_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t adapter_init_cond = PTHREAD_COND_INITIALIZER;
bool adapter_init_done = false;

// One setting of the engine part of the configuration file.
static void send_engine_option(const char* name, const char* value) {
    uci_send_option(&Uci, name, "%s", value);
    if (my_string_equal(name, "Hash")) option_parse_int(value, &HashSize);
    if (my_string_equal(name, "Threads") && option_parse_int(value, &CoreCount) && CoreCount < 1)
        CoreCount = 1; // as the engine holds it
}

// The engine part of quit: a live search is stopped first. After a fatal error
// the process ends with status 1 at once, since the engine would end it with
// status 0 on "quit".
[[noreturn]] static void engine_quit() {
    uci_quit_stop(&Uci);
    if (Error) my_exit(1);
    engine_send(&Engine, "quit");
    // The engine ends the process; engine_get ends it if the engine's output ends first.
    char line[BufferSize];
    for (;;) engine_get(&Engine, line, sizeof(line));
}

void adapter_tables_init() {
    util_init();
    option_init();
    square_init();
    piece_init();
    attack_init();
    hash_init();
}

int main_adapter(int argc, char* argv[]) {
    (void)argc;
    (void)argv;

    Init = false;
    adapter_tables_init();
    my_random_init();

    const char* option_file = option_get_string("OptionFile");
    FILE* file = option_file_open(option_file);
    if (file == nullptr) {
        // The file is optional: only one that is there but cannot be read is reported. (GUIs
        // read standard error with standard output, and XBoard takes "No such file" for a
        // program that failed to start.)
        if (errno != ENOENT)
            std::fprintf(stderr, "Can't open file \"%s\": %s - using defaults\n", option_file,
                         std::strerror(errno));
    } else {
        option_read_adapter_part(file);
    }

    if (option_get_bool("Log")) my_log_open(option_get_string("LogFile"));
    my_log("KORBIDEX *** START ***\n");
    my_log("KORBIDEX INI file \"%s\"\n", option_get_string("OptionFile"));

    engine_open(&Engine);
    Init = true;
    quit_set_engine_quit(engine_quit);
    uci_open(&Uci, &Engine);

    if (file != nullptr) {
        option_read_engine_part(file, send_engine_option);
        std::fclose(file);
    }

    uci_send_isready(&Uci);

    if (my_string_equal(option_get_string("EngineName"), "<empty>")) {
        option_set("EngineName", Uci.engine_name);
    }

    book_clear();
    if (option_get_bool("Book")) book_open(option_get_string("BookFile"));

    pthread_mutex_lock(&adapter_init_mutex);
    adapter_init_done = true;
    pthread_cond_signal(&adapter_init_cond);
    pthread_mutex_unlock(&adapter_init_mutex);

    adapter_loop();
}

} // namespace adapter
