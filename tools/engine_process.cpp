// SPDX-License-Identifier: GPL-3.0-or-later
// The child process behind EngineProcess.
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a child program on two pipes and exchanges text lines with it. start() forks, executes the
// program and keeps the parent's end of each pipe. read_line() serves complete lines from a buffer
// that it refills with poll() and read(), so a partial line survives a time-out and is completed
// by a later call; read_until() and stop() build on it. A running child must be stopped before
// start() is called again, since start() overwrites the pid and descriptors.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// Quotes are dropped, and in_word rather than the word's length decides what is stored, so a pair
// of quotes with nothing inside gives an empty word. For example, a 'b c'd gives the words a and b
// cd. An open quote runs to the end of the text.
std::vector<std::string> split_command(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

bool EngineProcess::start(const std::vector<std::string>& argv, const std::string& dir,
                          const std::string& err_file) {
    if (argv.empty()) return false;
    int in[2], out[2];
    // Close-on-exec: one engine must not hold another one's pipes open.
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    int err = -1;
    if (!err_file.empty()) {
        err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0) {
            for (const int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            return false;
        }
    }
    // Built before fork(), because the child of a program with several threads must not rely on
    // allocating memory. The pointers borrow argv's strings, and execvp() needs the closing null.
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // dup2() clears close-on-exec on the copies, so these standard descriptors stay open
        // across execvp() while the originals close.
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (err >= 0) dup2(err, 2);
        // Engines that read a keyboard interrupt as "stop thinking" must not see the
        // referee's terminal signals.
        setpgid(0, 0);
        if (!dir.empty() && chdir(dir.c_str()) != 0) std::_Exit(127);
        // execvp() returns only on failure. _Exit() then leaves without running the parent's exit
        // handlers or flushing its copied stdio buffers.
        execvp(args[0], args.data());
        std::_Exit(127);
    }
    // The parent must drop the child's ends: while it held out[1] open, the child's death would
    // not show as an end of file.
    close(in[0]);
    close(out[1]);
    if (err >= 0) close(err);
    to_ = in[1];
    from_ = out[0];
    ended_ = false;
    buffer_.clear();
    return true;
}

bool EngineProcess::write_line(const std::string& line) {
    if (to_ < 0) return false;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EngineProcess::read_line(std::string* line, double timeout) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        // The buffer is searched before ended_ is tested, so lines that came ahead of the end of
        // output are still delivered. A last piece without a newline is not.
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            *line = buffer_.substr(0, end);
            if (!line->empty() && line->back() == '\r') line->pop_back();
            buffer_.erase(0, end + 1);
            return true;
        }
        if (ended_ || from_ < 0) return false;
        // A time-out of zero still takes what has already arrived.
        const double left = timeout - seconds_since(start);
        pollfd fd = {from_, POLLIN, 0};
        // The added millisecond keeps a small remainder from becoming a busy loop of zero waits:
        // 0.0004 s left gives 1.
        const int ready = poll(&fd, 1, left > 0.0 ? static_cast<int>(left * 1000.0) + 1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (left <= 0.0) return false;
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(from_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool EngineProcess::read_until(const std::string& prefix, std::string* line, double timeout,
                               const std::function<void(const std::string&)>& skipped) {
    const Clock::time_point start = Clock::now();
    while (read_line(line, timeout - seconds_since(start))) {
        if (line->compare(0, prefix.size(), prefix) == 0) return true;
        if (skipped) skipped(*line);
    }
    return false;
}

int EngineProcess::stop(const std::string& quit, double grace) {
    if (pid_ <= 0) return -1;
    if (!quit.empty()) write_line(quit);
    close(to_);
    to_ = -1;
    int status = 0;
    bool exited = false;
    const Clock::time_point start = Clock::now();
    while (seconds_since(start) <= grace) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited = true;
            break;
        }
        // A program blocked on a full output pipe could not end.
        std::string line;
        // Once the output has ended read_line() returns at once, so this sleep keeps the wait from
        // spinning.
        if (!read_line(&line, 0.01) && ended_) usleep(10000);
    }
    if (!exited) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    close(from_);
    from_ = -1;
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
