// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine.h"

#include "cmd.h"
#include "common.h"
#include "debug.h"
#include "epd.h"
#include "move.h"
#include "output.h"

#include "components.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <unistd.h>

char userinputbuf[BUF_SIZE];
char engineinputbuf[BUF_SIZE];
char inputstr[BUF_SIZE];
char dataToEngine[BUF_SIZE + 1];
char zerochar[BUF_SIZE];

int showprompt = 1;
int answerFromEngineExpected = 0;
int userInputIsAMove = 0;
int changeColor = 0;
int autoGo = 0;
int protover = 0;
bool featuresPending = false;

namespace {

// One input stream: whether it has ended, and whether the rest of an overlong
// line is being dropped (so that it never becomes a command of its own).
struct InputState {
    bool ended = false;
    bool dropping = false;
};

InputState user_input, adapter_input;

// -1 on failure, 0 if not readable, 1 if readable.
int PollReadable(int fd) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timeval timeout = {0, 0};
    const int ready = select(fd + 1, &set, nullptr, nullptr, &timeout);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 && FD_ISSET(fd, &set) ? 1 : 0;
}

bool HasLine(const char* buf) {
    return std::strchr(buf, '\n') != nullptr;
}

// Appends the bytes read to buf (which has room for them); the rest of an
// overlong line is skipped up to its line end.
void AppendInput(char* buf, InputState& state, const char* bytes, size_t count) {
    size_t length = std::strlen(buf);
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\0') continue; // would end the buffer's text early
        if (state.dropping) {
            if (c == '\n') state.dropping = false;
            continue;
        }
        buf[length++] = c;
    }
    buf[length] = '\0';
}

// One poll and read of fd into buf, never more than the buffer has room for:
// what does not fit waits in the pipe until lines have been taken. Only a
// buffer filled by one unfinished line cannot make room; that line is
// dropped whole, with a message. Returns the poll result.
int ReadInto(int fd, char* buf, InputState& state, const char* error_text, const char* what) {
    if (state.ended) return 0;
    size_t room = BUF_SIZE - 1 - std::strlen(buf);
    if (room == 0 && HasLine(buf)) return 0;
    const int ready = PollReadable(fd);
    if (ready < 0) {
        std::puts(error_text);
        return ready;
    }
    if (ready == 0) return 0;
    if (room == 0) {
        buf[0] = '\0';
        room = BUF_SIZE - 1;
        state.dropping = true;
        std::printf("%s%s line longer than %zu characters: ignored.\n",
                    ProtocolOnly() ? "tellusererror " : "", what, BUF_SIZE - 2);
        std::fflush(stdout);
    }
    char chunk[BUF_SIZE];
    const ssize_t got = read(fd, chunk, room);
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) return 0;
        state.ended = true;
        return -1;
    }
    if (got == 0) {
        state.ended = true;
        return 1;
    }
    AppendInput(buf, state, chunk, static_cast<size_t>(got));
    return 1;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Waits (without a time-out when timeout is null) until the adapter pipe or,
// when it is asked for and still open, standard input is readable.
void WaitReadable(bool with_user, struct timeval* timeout) {
    fd_set set;
    FD_ZERO(&set);
    int top = -1;
    if (!adapter_input.ended) {
        FD_SET(pipefd_a2f[0], &set);
        top = pipefd_a2f[0];
    }
    if (with_user && !user_input.ended) {
        FD_SET(STDIN_FILENO, &set);
        if (STDIN_FILENO > top) top = STDIN_FILENO;
    }
    if (top < 0) return;
    select(top + 1, &set, nullptr, nullptr, timeout);
}

} // namespace

bool ProtocolOnly() {
    return (flags & XBOARD) && protover >= 2;
}

void InitFrontend() {
    std::memset(zerochar, 0, sizeof zerochar);
}

void ExpectAnswerFromEngine(int value) {
    answerFromEngineExpected = value;
}
void SetUserInputValidMove(int value) {
    userInputIsAMove = value;
}
void ChangeColor(int value) {
    changeColor = value;
}
void SetAutoGo(int value) {
    autoGo = value;
}

void SetDataToEngine(const char* text) {
    std::snprintf(dataToEngine, BUF_SIZE - 1, "%s", text);
}

int SendToEngine(char* text) {
    std::strcat(text, "\n");
    if (!WriteAll(pipefd_f2a[1], text, std::strlen(text))) {
        std::printf("Error sending message to engine.\n");
        std::fflush(stdout);
        assert(0);
        std::abort();
    }
    return 1;
}

int GetNextLine(char* buf, char* line) {
    const char* end = std::strchr(buf, '\n');
    if (!end) return 0;
    const size_t length = static_cast<size_t>(end - buf) + 1;
    std::memcpy(line, buf, length);
    line[length] = '\0';
    std::memmove(buf, buf + length, std::strlen(buf + length) + 1);
    return 1;
}

void ReadFromUser() {
    ReadInto(STDIN_FILENO, userinputbuf, user_input, "Error reading user input.", "Input");
}

int ReadFromEngine() {
    return ReadInto(pipefd_a2f[0], engineinputbuf, adapter_input, "Error reading engine input.",
                    "Adapter");
}

void NextUserCmd() {
    if (user_input.ended && userinputbuf[0] != '\0' && !HasLine(userinputbuf)) {
        // The last line had no line end: it is still a line.
        const size_t length = std::strlen(userinputbuf);
        if (length + 1 < BUF_SIZE) {
            userinputbuf[length] = '\n';
            userinputbuf[length + 1] = '\0';
        } else {
            userinputbuf[0] = '\0';
        }
    }
    if (userinputbuf[0] == '\0') {
        if (user_input.ended) flags |= QUIT;
        return;
    }
    if (!GetNextLine(userinputbuf, inputstr)) return;
    // Nor for the "protover 2" that starts the protocol's stream.
    const bool starts_protocol = (flags & XBOARD) && std::strncmp(inputstr, "protover ", 9) == 0 &&
                                 std::atoi(inputstr + 9) >= 2;
    if (!ProtocolOnly() && !starts_protocol) {
        std::printf("TimeLimit[0] = %g\n", static_cast<double>(TimeLimit[0]));
        std::printf("TimeLimit[1] = %g\n", static_cast<double>(TimeLimit[1]));
        if (flags & XBOARD) std::fflush(stdout);
    }

    parse_input();

    if (dataToEngine[0] != '\0') {
        SendToEngine(dataToEngine);
        if (autoGo && userInputIsAMove) {
            // The computer takes the next move; lines typed ahead stay after it.
            // When they would not fit, they are dropped rather than cut.
            size_t rest = std::strlen(userinputbuf);
            if (rest + 3 >= BUF_SIZE) rest = 0;
            std::memmove(userinputbuf + 3, userinputbuf, rest);
            std::memcpy(userinputbuf, "go\n", 3);
            userinputbuf[rest + 3] = '\0';
            autoGo = 0;
        }
    }
    showprompt = answerFromEngineExpected ? 0 : 1;
    if ((flags & MANUAL) && userInputIsAMove) {
        RealGameCnt = GameCnt;
        RealSide = board.side;
        showprompt = 1;
    }
    if (changeColor) {
        RealGameCnt = GameCnt;
        RealSide = board.side;
    }
}

void NextEngineCmd() {
    char line[BUF_SIZE];
    if (!GetNextLine(engineinputbuf, line)) return;
    if (std::strncmp(line, "move", 4) != 0) {
        if (std::strcmp(line, "feature done=1\n") == 0) featuresPending = false;
        std::printf("%s", line);
        if (flags & XBOARD) std::fflush(stdout);
        // The answer to a question such as "memory": the prompt comes back.
        if (answerFromEngineExpected && !userInputIsAMove && !changeColor) {
            answerFromEngineExpected = 0;
            showprompt = 1;
        }
        return;
    }
    char text[128];
    if (std::sscanf(line, "move %127s", text) != 1) return;
    const MoveEntry* found = ValidateMove(text);
    if (!found) return;
    int move = found->move;
    SANMove(move, 1);
    if (!MakeMove(board.side, &move)) return;
    std::snprintf(Game[GameCnt].san, sizeof Game[GameCnt].san, "%s", SANmv);

    if (flags & XBOARD) {
        if (protover >= 2) {
            std::printf("move %s\n", text);
        } else {
            std::printf("%d. ... %s\n", GameCnt / 2 + 1, text);
            std::fflush(stdout);
            std::printf("My move is : %s\n", text);
        }
    } else {
        ShowBoard();
        std::printf("\nMy move is : %s\n", SANmv);
    }
    std::fflush(stdout);
    RealGameCnt = GameCnt;
    showprompt = 1;
    if (changeColor) RealSide = board.side;
}

void ShowPrompt() {
    if (!showprompt || (flags & XBOARD)) return;
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, "%s (%d) : ", RealSide ? "Black" : "White",
                  (RealGameCnt + 1) / 2 + 1);
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    showprompt = 0;
}

void WaitForInput() {
    if (flags & QUIT) return;
    if (HasLine(userinputbuf) || HasLine(engineinputbuf)) return;
    if (showprompt && !(flags & XBOARD)) return;
    if (user_input.ended) {
        // A last line without its line end is still to be handled.
        if (userinputbuf[0] != '\0') return;
        flags |= QUIT;
        return;
    }
    WaitReadable(true, nullptr);
}

// Sends before (lines for the adapter, possibly none) and then a ping of the
// front end's own; pong gets the answer to wait for, which comes once the
// adapter has handled everything sent before it.
static void SendPing(const char* before, char* pong, size_t size) {
    static int serial = 0;
    ++serial;
    char message[64]; // room left for the line end
    std::snprintf(message, sizeof message - 1, "%sping zz-%d", before, serial);
    std::snprintf(pong, size, "pong zz-%d\n", serial);
    SendToEngine(message);
}

void WaitForAdapter() {
    char pong[64];
    SendPing("", pong, sizeof pong);
    char line[BUF_SIZE];
    if (flags & XBOARD) {
        // A GUI's probe ("xboard", "protover 2", "quit" in one write) reads the
        // features; a search going on, or an engine not ready, must not hold up the end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool answered = false;
        while (!adapter_input.ended) {
            while (HasLine(engineinputbuf)) {
                if (std::strncmp(engineinputbuf, pong, std::strlen(pong)) == 0) {
                    GetNextLine(engineinputbuf, line);
                    answered = true;
                } else {
                    NextEngineCmd();
                }
            }
            if (answered && !featuresPending) break;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            struct timeval wait = {static_cast<time_t>(us / 1000000),
                                   static_cast<suseconds_t>(us % 1000000)};
            WaitReadable(false, &wait);
            ReadFromEngine();
        }
        std::fflush(stdout);
        return;
    }
    while (!adapter_input.ended) {
        while (GetNextLine(engineinputbuf, line)) {
            if (std::strcmp(line, pong) == 0) return;
        }
        WaitReadable(false, nullptr);
        ReadFromEngine();
    }
}

void SettleWithAdapter(const char* before) {
    char pong[64];
    SendPing(before, pong, sizeof pong);
    while (!adapter_input.ended) {
        while (HasLine(engineinputbuf)) {
            if (std::strncmp(engineinputbuf, pong, std::strlen(pong)) == 0) {
                char line[BUF_SIZE];
                GetNextLine(engineinputbuf, line);
                return;
            }
            NextEngineCmd();
        }
        WaitReadable(false, nullptr);
        ReadFromEngine();
    }
}

// Whether the adapter's line ends the game instead of giving a move.
static bool IsResultLine(const char* line) {
    return std::strncmp(line, "1-0", 3) == 0 || std::strncmp(line, "0-1", 3) == 0 ||
           std::strncmp(line, "1/2-1/2", 7) == 0;
}

// Waits until the adapter has handled everything sent so far (its answer to a
// ping), showing what it says meanwhile except a move; false when it does not
// answer in time.
static bool SyncWithAdapter(const char* before) {
    char pong[64];
    SendPing(before, pong, sizeof pong);
    char line[BUF_SIZE];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!adapter_input.ended && std::chrono::steady_clock::now() < deadline) {
        while (GetNextLine(engineinputbuf, line)) {
            if (std::strcmp(line, pong) == 0) return true;
            if (std::strncmp(line, "move", 4) != 0) std::puts(line);
        }
        struct timeval wait = {0, 100000};
        WaitReadable(false, &wait);
        ReadFromEngine();
    }
    return false;
}

void SolvePosition(char* bestmove, const char* epd) {
    bestmove[0] = '\0';
    std::printf("\nSolve position:\n\t%s\n", epd);
    // The adapter gets the position as set up and checked here, whatever
    // else the file's line holds.
    char fen[128];
    PositionToFEN(fen, sizeof fen);
    // What the adapter still says about the last position (such as the result
    // after a mate) must not be taken for this one's answer.
    SyncWithAdapter("");
    char message[BUF_SIZE + 1];
    std::snprintf(message, BUF_SIZE - 1, "setboard %s", fen);
    SendToEngine(message);
    const long seconds = std::lround(SearchTime);
    std::snprintf(message, BUF_SIZE - 1, "st %ld\ngo", seconds);
    SendToEngine(message);
    // A search takes its time and a margin; after that no answer will come.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0L, seconds) * 2 + 10);
    char line[BUF_SIZE];
    for (;;) {
        ReadFromEngine();
        if (HasLine(engineinputbuf)) {
            if (std::strncmp(engineinputbuf, "move", 4) == 0) break;
            GetNextLine(engineinputbuf, line);
            std::puts(line);
            if (IsResultLine(line)) return; // the game is over: no move
            continue;
        }
        if (adapter_input.ended) return;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            std::printf("No move from the engine in %ld seconds\n", std::max(0L, seconds) * 2 + 10);
            SyncWithAdapter("force\n"); // a late move must not answer the next position
            return;
        }
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        struct timeval wait = {static_cast<time_t>(us / 1000000),
                               static_cast<suseconds_t>(us % 1000000)};
        WaitReadable(false, &wait);
    }
    // Only a move played on this position is its answer, never an old SANmv.
    const int before = GameCnt;
    NextEngineCmd();
    if (GameCnt == before + 1) std::snprintf(bestmove, SANSIZE, "%s", Game[GameCnt].san);
    SyncWithAdapter(""); // shows what it says about the move, a result after a mate
}
