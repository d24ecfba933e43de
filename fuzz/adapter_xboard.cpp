// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a sequence of xboard lines through the real adapter and the
// real engine. The engine runs on its own thread for the life of the process,
// behind a relay that turns every "go" into a search of two plies (keeping
// "ponder" and "infinite") and holds hash sizes small, so that games move
// fast. Each input starts a fresh adapter: its lines are fed one at a time to
// the adapter's own loop step, with the engine's answers taken in between, and
// the end of the input is the end of xboard's pipe, which ends the adapter
// through its quit path. The engine is then brought back to idle.
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "adapter/adapter.h"
#include "adapter/attack.h"
#include "adapter/book.h"
#include "adapter/engine.h"
#include "adapter/hash.h"
#include "adapter/io.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/uci.h"
#include "adapter/util.h"
#include "adapter_setup.h"
#include "engine/main.h"
#include "guard.h"

extern "C" void __sanitizer_print_stack_trace();

int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1}; // [0] the engine's end (after the relay), [1] the adapter's
int pipefd_e2a[2] = {-1, -1};

namespace {

constexpr long HashLimitMb = 4; // the engine's smallest: "ucinewgame" clears it
constexpr int StepWaitMs = 1;   // for the engine's answer after each xboard line
constexpr int StepBudgetMs = 10;
constexpr int QuietWaitMs = 10; // at the end of the input
constexpr int QuietBudgetMs = 30;
// A search told to stop still ends its first iteration, which can last long
// in positions crowded with pieces.
constexpr int IdleTimeoutS = 150;
constexpr int RoundWaitMs = 200;

int RelayIn = -1; // what the adapter sends to the engine

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
}

// The line as the relay passes it on.
std::string relayed(const std::string& line) {
    if (line.compare(0, 3, "go ") == 0 || line == "go") {
        std::string go = "go depth 2";
        if (line.find(" ponder") != std::string::npos) go += " ponder";
        if (line.find(" infinite") != std::string::npos) go += " infinite";
        return go;
    }
    std::string low = line;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t value = low.find(" value ");
    if (low.compare(0, 10, "setoption ") == 0 && low.find("name hash") != std::string::npos &&
        value != std::string::npos &&
        std::strtol(line.c_str() + value + 7, nullptr, 10) > HashLimitMb)
        return line.substr(0, value) + " value " + std::to_string(HashLimitMb);
    return line;
}

void* relay(void* arg) {
    const int out = *static_cast<int*>(arg);
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(RelayIn, buffer, sizeof(buffer));
        if (n <= 0) std::abort();
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            write_all(out, relayed(pending.substr(0, end)) + "\n");
            pending.erase(0, end + 1);
        }
    }
}

pthread_t EngineThread;
pthread_t RelayThread;

void* engine_thread(void*) {
    engine::main_engine(0, nullptr);
}

// Where a thread that has stopped answering stands.
void show_stack(int) {
    __sanitizer_print_stack_trace();
}

void show_threads() {
    std::signal(SIGUSR1, show_stack);
    for (pthread_t thread : {EngineThread, RelayThread}) {
        std::fprintf(stderr, "FUZZ: thread stack:\n");
        pthread_kill(thread, SIGUSR1);
        usleep(500000);
    }
}

// The engine part of the adapter's quit: as the program's, but the "process"
// ends here instead of in the engine.
[[noreturn]] void engine_quit() {
    adapter::uci_quit_stop(&adapter::Uci);
    fuzz::leave(adapter::Error ? 1 : 0);
}

bool readable(int fd, int wait_ms) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, wait_ms) > 0;
}

// Runs the adapter's loop step while it has something to do, waiting up to
// wait_ms for more each time, for at most budget_ms in all (an analysing
// engine never falls silent).
void pump(int wait_ms, int budget_ms) {
    using namespace adapter;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (io_line_ready(&XBoard.io) || io_line_ready(&Engine.io) ||
            readable(XBoard.io.read_fd, 0) || readable(Engine.io.read_fd, wait_ms)) {
            adapter_step();
        } else {
            return;
        }
    }
}

struct session_t {
    const uint8_t* data;
    size_t size;
};

void session(void* context) {
    using namespace adapter;
    auto* s = static_cast<session_t*>(context);
    Init = false;
    util_init();
    option_init();
    // A log of the adapter's exchanges, for looking into a finding.
    if (const char* log = std::getenv("ZZ_FUZZ_ADAPTER_LOG")) my_log_open(log);
    engine_open(&Engine);
    Init = true;
    quit_set_engine_quit(engine_quit);
    uci_open(&Uci, &Engine);
    uci_send_isready(&Uci);
    if (my_string_equal(option_get_string("EngineName"), "<empty>"))
        option_set("EngineName", Uci.engine_name);
    book_clear();
    adapter_start();

    const std::string text(reinterpret_cast<const char*>(s->data), s->size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        write_all(pipefd_f2a[1], text.substr(start, end - start) + "\n");
        start = end + 1;
        pump(StepWaitMs, StepBudgetMs);
    }
    pump(QuietWaitMs, QuietBudgetMs);
    close(pipefd_f2a[1]);
    pipefd_f2a[1] = -1;
    for (;;) pump(QuietWaitMs, QuietBudgetMs); // the end of the input ends the adapter
}

// Brings the engine to idle and takes in all it has said. A "readyok" cannot
// tell: one may still be owed to the adapter, and a search that has been told
// to stop reads nothing more until it ends. So a round stops the search, sets
// an option that only start-up reads to a new mark, and asks for the option
// list. Lists without the mark are answers owed to the adapter or rounds read
// while a search ran; when no more comes, a new round goes out. The list that
// shows the newest mark was read by the idle engine after all it had to say.
void engine_idle() {
    static long round = 0;
    std::string pending, mark;
    bool marked = false;
    char buffer[4096];
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(IdleTimeoutS);
    auto next_round = [&] {
        mark = "idle-" + std::to_string(++round);
        write_all(pipefd_a2e[1], "stop\nsetoption name BookFile value " + mark + "\nuci\n");
    };
    next_round();
    for (;;) {
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.compare(0, 21, "option name BookFile ") == 0)
                marked = line.size() > mark.size() &&
                         line.compare(line.size() - mark.size() - 9, std::string::npos,
                                      " default " + mark) == 0;
            if (line == "uciok" && marked) return;
        }
        if (readable(pipefd_e2a[0], RoundWaitMs)) {
            const ssize_t n = read(pipefd_e2a[0], buffer, sizeof(buffer));
            if (n <= 0) std::abort();
            pending.append(buffer, static_cast<size_t>(n));
        } else if (std::chrono::steady_clock::now() < give_up) {
            next_round();
        } else {
            std::fprintf(stderr, "FUZZ: the engine does not come back to idle\n");
            show_threads();
            std::abort();
        }
    }
}

bool allowed_fatal(const std::string& text) {
    return fuzz::fatal_message_is(text, "board_from_fen(): bad FEN (pos=") ||
           fuzz::fatal_message_is(text, "board_init_list(): too many pieces") ||
           fuzz::fatal_message_is(text, "game_add_move(): game overflow");
}

} // namespace

// Every input ends through the quit path, which leaves the adapter's stack
// without unwinding it: what that stack owned is no leak of the adapter.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace adapter;
    int to_relay[2], to_engine[2];
    if (pipe(to_relay) != 0 || pipe(to_engine) != 0 || pipe(pipefd_e2a) != 0) std::abort();
    RelayIn = to_relay[0];
    pipefd_a2e[0] = to_engine[0];
    pipefd_a2e[1] = to_relay[1];
    static int relay_out = to_engine[1];
    pipefd_a2f[1] = open("/dev/null", O_WRONLY);
    if (pthread_create(&RelayThread, nullptr, relay, &relay_out) != 0 ||
        pthread_create(&EngineThread, nullptr, engine_thread, nullptr) != 0)
        std::abort();
    fuzz::adapter_tables_init();
    write_all(pipefd_a2e[1], "setoption name Hash value " + std::to_string(HashLimitMb) + "\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (pipe(pipefd_f2a) != 0) std::abort();
    session_t s{data, size};
    const fuzz::outcome_t out = fuzz::guarded(session, &s);
    for (int& fd : pipefd_f2a) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    engine_idle();
    if (!out.exited) fuzz::finding("the adapter returned", "", data, size);
    if (out.status == 1 && !allowed_fatal(out.error_text))
        fuzz::finding("fatal error of an unexpected kind", out.error_text, data, size);
    if (out.status != 0 && out.status != 1)
        fuzz::finding("ended with an unexpected status", out.error_text, data, size);
    return 0;
}
