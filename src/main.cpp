// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: command line, version line, banner and usage text, and
// the UCI mode, in which standard input and output are joined to the engine.
#include "adapter/main.h"
#include "bench.h"
#include "components.h"
#include "frontend/common.h"
#include "frontend/debug.h"
#include "frontend/engine.h"
#include "frontend/init.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <sys/select.h>
#include <unistd.h>

namespace {

const struct option long_options[] = {
    {"memory", required_argument, nullptr, 'M'},
    {"version", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, 'q'},
    {"silent", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"xboard", no_argument, nullptr, 'x'},
    {"post", no_argument, nullptr, 'p'},
    {"easy", no_argument, nullptr, 'e'},
    {"manual", no_argument, nullptr, 'm'},
    {"uci", no_argument, nullptr, 'u'},
    {nullptr, 0, nullptr, 0},
};

void print_banner() {
    std::printf("Copyright (C) 2026 the VESK Chess team.\n"
                "VESK Chess is free software, released under the GNU General Public License.\n"
                "You may change it and pass it on under the terms of that licence.\n"
                "It comes with NO WARRANTY, to the extent permitted by law.\n");
}

// --- UCI mode: a byte pass-through between the standard streams and the engine.

constexpr size_t BufferSize = 4096;
char user_buffer[BufferSize];
char engine_buffer[BufferSize];
bool user_input_open = true;
// Bytes read from standard input that the engine has not taken yet.
size_t pending_start = 0, pending_end = 0;

// Held while engine output is being copied, so that the copy at exit cannot
// interleave with a copy in progress.
pthread_mutex_t forward_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_t main_thread;

// Writes all bytes, retrying after signals and short writes.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

ssize_t read_retry(int fd, char* buffer, size_t size) {
    ssize_t got;
    do got = read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// -1 on failure, 0 if not readable, 1 if readable.
int poll_readable(int fd) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timeval timeout = {0, 0};
    int ready = select(fd + 1, &set, nullptr, nullptr, &timeout);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 && FD_ISSET(fd, &set) ? 1 : 0;
}

void ForwardUserInputToEngine() {
    if (pending_start == pending_end) {
        if (!user_input_open) return;
        int ready = poll_readable(STDIN_FILENO);
        if (ready < 0) {
            std::printf("Error reading user input.\n");
            std::fflush(stdout);
            return;
        }
        if (ready == 0) return;
        std::memset(user_buffer, 0, sizeof user_buffer);
        // The bytes go on exactly as read: the engine reads whole lines itself,
        // so a line that arrives in pieces stays one line.
        ssize_t got = read_retry(STDIN_FILENO, user_buffer, sizeof user_buffer);
        if (got <= 0) {
            // End of input (or a broken input): the engine sees the end of its
            // own input and ends the process.
            user_input_open = false;
            close(pipefd_a2e[1]);
            return;
        }
        pending_start = 0;
        pending_end = static_cast<size_t>(got);
    }
    // The engine's input does not block this thread: while the engine is busy
    // writing, its output must keep being copied, or both would wait for ever.
    ssize_t written =
        write(pipefd_a2e[1], user_buffer + pending_start, pending_end - pending_start);
    if (written < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
        std::printf("Error sending message to engine.\n");
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    pending_start += static_cast<size_t>(written);
    if (pending_start == pending_end) pending_start = pending_end = 0;
}

void ForwardEngineOutputToUser() {
    pthread_mutex_lock(&forward_mutex);
    int ready = poll_readable(pipefd_e2a[0]);
    if (ready < 0) {
        pthread_mutex_unlock(&forward_mutex);
        std::printf("Error reading engine input.\n");
        std::fflush(stdout);
        return;
    }
    if (ready > 0) {
        std::memset(engine_buffer, 0, sizeof engine_buffer);
        ssize_t got = read_retry(pipefd_e2a[0], engine_buffer, sizeof engine_buffer);
        if (got > 0) write_all(STDOUT_FILENO, engine_buffer, static_cast<size_t>(got));
    }
    pthread_mutex_unlock(&forward_mutex);
}

// The engine ends the process from its own thread, right after its last
// lines; copy what is still in the pipe so that none of them is lost.
void flush_engine_output() {
    if (pthread_equal(pthread_self(), main_thread)) return;
    pthread_mutex_lock(&forward_mutex);
    for (;;) {
        if (poll_readable(pipefd_e2a[0]) <= 0) break;
        ssize_t got = read_retry(pipefd_e2a[0], engine_buffer, sizeof engine_buffer);
        if (got <= 0 || !write_all(STDOUT_FILENO, engine_buffer, static_cast<size_t>(got))) break;
    }
    pthread_mutex_unlock(&forward_mutex);
}

// Waits until there is something to do: standard input readable (while open
// and nothing is held back), room in the engine's input for held-back bytes,
// or engine output; so that the pass-through does not spin.
void wait_for_input() {
    fd_set read_set, write_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    int top = pipefd_e2a[0];
    FD_SET(pipefd_e2a[0], &read_set);
    if (pending_start != pending_end) {
        FD_SET(pipefd_a2e[1], &write_set);
        if (pipefd_a2e[1] > top) top = pipefd_a2e[1];
    } else if (user_input_open) {
        FD_SET(STDIN_FILENO, &read_set);
        if (STDIN_FILENO > top) top = STDIN_FILENO;
    }
    select(top + 1, &read_set, &write_set, nullptr, nullptr);
}

[[noreturn]] void uci_main_loop() {
    main_thread = pthread_self();
    std::atexit(flush_engine_output);
    InitEngine();
    int status = fcntl(pipefd_a2e[1], F_GETFL);
    if (status == -1 || fcntl(pipefd_a2e[1], F_SETFL, status | O_NONBLOCK) == -1) {
        std::printf("Error while creating pipes.\n");
        std::exit(EXIT_FAILURE);
    }
    for (;;) {
        wait_for_input();
        ForwardUserInputToEngine();
        ForwardEngineOutputToUser();
    }
}

// Started with no arguments by another program: the first line chooses the mode,
// as GUIs and test frameworks probe with "uci" or "xboard" and read the answer.
// Read a byte at a time, so that what follows it stays for the mode to read.
// Returns UCI, XBOARD or 0 (the console), the line as read left in line.
int first_line_mode(char* line, size_t size) {
    size_t length = 0;
    char c = '\0';
    while (length + 1 < size && c != '\n' && read_retry(STDIN_FILENO, &c, 1) == 1)
        line[length++] = c;
    line[length] = '\0';
    size_t start = std::strspn(line, " \t");
    size_t end = length;
    while (end > start && std::strchr(" \t\r\n", line[end - 1])) --end;
    const std::string word(line + start, end - start);
    return word == "uci" ? UCI : word == "xboard" ? XBOARD : 0;
}

// --memory: a base-10 integer that fits an int, with nothing after it.
bool parse_memory(const char* text, int* value) {
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return false;
    if (number < INT_MIN || number > INT_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

// Console and xboard modes: the front end on this thread, the adapter (which
// starts the engine) on its own.
void console_main(bool easy, int memory, bool post, bool manual) {
    Initialize();
    InitFrontend();
    InitAdapter();
    char command[64];
    if (easy) {
        std::snprintf(command, sizeof command, "easy");
        SendToEngine(command);
    }
    if (memory > 0) {
        std::snprintf(command, sizeof command, "memory %d", memory);
        SendToEngine(command);
    }
    if (post) {
        std::snprintf(command, sizeof command, "post");
        SendToEngine(command);
    }
    if (manual) {
        std::snprintf(command, sizeof command, "force");
        SendToEngine(command);
        flags |= MANUAL;
    }
    while (!(flags & QUIT)) {
        ShowPrompt();
        NextUserCmd();
        if ((flags & THINKING) && !(flags & (MANUAL | HALTED))) {
            if (!(flags & XBOARD)) std::printf("Thinking...\n");
            flags &= ~THINKING;
        }
        NextEngineCmd();
        ReadFromUser();
        ReadFromEngine();
        WaitForInput();
    }
    std::fflush(stdout);
    WaitForAdapter();
}

} // namespace

int main(int argc, char* argv[]) {
    // The front end and the adapter thread share the standard streams: no line
    // may wait in a stream buffer, and the setting must come before any output.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // "bench [DEPTH]" prints nothing but its figures: testing frameworks read its last line.
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) return bench_main(argc - 1, argv + 1);

    bool version = false, quiet = false, help = false, xboard = false, uci = false;
    bool manual = false, post = false, easy = false;
    int memory = 0;
    bool memory_given = false;

    progname = argv[0];

    int c;
    while ((c = getopt_long(argc, argv, "qehmpvxM:u", long_options, nullptr)) != -1) {
        switch (c) {
        case 'M':
            if (!parse_memory(optarg, &memory)) {
                std::printf("Memory out of Range or Invalid\n");
                return 1;
            }
            memory_given = true;
            break;
        case 'v': version = true; break;
        case 'q': quiet = true; break;
        case 'h': help = true; break;
        case 'x': xboard = true; break;
        case 'p': post = true; break;
        case 'e': easy = true; break;
        case 'm': manual = true; break;
        case 'u': uci = true; break;
        default: help = true; break;
        }
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    flags = 0;
    ofp = stdout;

    if (argc >= 2) {
        // Bare words: "xboard" (and "post", which changes nothing) without dashes.
        for (int i = 0; i < argc; i++)
            if (std::strcmp(argv[i], "xboard") == 0) flags |= XBOARD;
    }
    if (argc == 1 && !isatty(STDIN_FILENO)) {
        // The line is the mode's first input.
        flags |= first_line_mode(user_buffer, sizeof user_buffer);
        if (flags & UCI)
            pending_end = std::strlen(user_buffer);
        else
            std::snprintf(userinputbuf, BUF_SIZE, "%s", user_buffer);
    }
    if (xboard) flags |= XBOARD;
    if (uci) flags |= UCI;
    if (manual) flags |= MANUAL;

    cmd_version();
    if (version) return 0;
    if (!(flags & (XBOARD | UCI)) && !quiet) print_banner();
    if (help) {
        cmd_usage();
        return 1;
    }

    if (flags & UCI) {
        // The version line must come before anything the engine says.
        std::fflush(stdout);
        uci_main_loop();
    }

    console_main(easy, memory_given ? memory : 0, post, manual);
    return 0;
}
