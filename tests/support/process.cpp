// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for protocol tests.
#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Starts a child with its three standard streams on pipes and talks to it under deadlines. pump()
// is the one place that reads the pipes: it appends to two buffers, from which read_line() cuts
// lines, and read_until() and read_all() build on that. Waiting for the child also pumps, since a
// child facing a full pipe would block and never end. Its end is recorded once, in exited_ and
// status_, because a process can be reaped only once.
extern char** environ;

namespace zz_test {

namespace {

double now_seconds() {
    using clock = std::chrono::steady_clock;
    // A steady clock keeps deadlines right when the system time is changed.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::vector<std::string> build_environment(const std::vector<std::string>& additions) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& add : additions)
            if (add.substr(0, add.find('=')) == name) replaced = true;
        // An inherited entry is dropped when an addition has the same name, so the child sees one
        // value for it.
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), additions.begin(), additions.end());
    return env;
}

// The time a read may take: as asked, or short once the test has failed.
double read_budget(double timeout_seconds) {
    if (::testing::Test::HasFailure() && timeout_seconds > AfterFailureSeconds)
        return AfterFailureSeconds;
    return timeout_seconds;
}

// Limits what read_line() remembers, so last_output() can show at most this many lines already
// read.
constexpr size_t RecentLines = 40;

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention: a child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

Process::Process(const std::vector<std::string>& args, const ProcessOptions& options) {
    // A child that stops reading must not kill the test through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    std::string program =
        options.program.empty() ? std::string(ZZ_BUILD_DIR "/zeruzariz") : options.program;
    std::vector<std::string> argv_text;
    program_ = program;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, so they are taken only after it has its final size;
    // growing it could move the strings. All this is built before fork() because allocating memory
    // in the child is not async-signal-safe.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = build_environment(options.env);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the started program, and out of children started
    // later, which could otherwise hold this child's input open. The copies made by dup2() lack
    // the flag and survive exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // A failed chdir or exec shows up only as exit status 126 or 127 from wait().
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent drops the child's ends; while it held a write end of its own, reading the output
    // would never reach the end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    // Non-blocking, so that write() gets EAGAIN on a full pipe and can watch its deadline.
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
    out_ = out[0];
    err_ = err[0];
}

Process::~Process() {
    // Printed before the descriptors are closed, as last_output() may still pump them.
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "The last output of %s (pid %d):\n%s", program_.c_str(),
                     static_cast<int>(pid_), last_output().c_str());
    close_input();
    // Once the child is reaped its id may belong to another process, so it must not be signalled.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool Process::write(const std::string& bytes) {
    if (in_ < 0) return false;
    // May run on a thread of its own beside the reads (a GUI writing ahead),
    // so it touches nothing but the input descriptor.
    const double deadline = now_seconds() + SearchSeconds;
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
        ssize_t written = ::write(in_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;
            // A child that has stopped reading must not hang the test.
            const double left = deadline - now_seconds();
            if (left <= 0) return false;
            struct pollfd p = {in_, POLLOUT, 0};
            poll(&p, 1, static_cast<int>(left * 1000.0) + 1);
            continue;
        }
        // A pipe may take only part of the bytes; the loop goes on with the rest.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool Process::write_line(const std::string& line) {
    return write(line + "\n");
}

bool Process::wait_input_taken(double timeout_seconds) {
    const double deadline = now_seconds() + read_budget(timeout_seconds);
    for (;;) {
        int waiting = 0;
        // FIONREAD gives the number of bytes still unread in the pipe.
        if (in_ < 0 || ioctl(in_, FIONREAD, &waiting) != 0) return false;
        if (waiting == 0) return true;
        if (now_seconds() >= deadline) return false;
        // Keep the child's output flowing, or it may block before it reads on.
        if (!pump(0.005)) usleep(5000);
    }
}

void Process::close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

bool Process::pump(double timeout_seconds) {
    if (out_ < 0 && err_ < 0) return false;
    struct pollfd fds[2];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    // Rounded up, so that a wait of 0.4 ms becomes 1 ms and not a poll that returns at once.
    int ms = timeout_seconds <= 0 ? 0 : static_cast<int>(timeout_seconds * 1000.0) + 1;
    int ready = poll(fds, static_cast<nfds_t>(n), ms);
    // An interrupted poll counts as a pass without data; callers check their own deadlines and try
    // again.
    if (ready < 0) return errno == EINTR;
    for (int i = 0; i < n; i++) {
        // A hang-up also sets revents; the read below then returns 0 and the stream is closed.
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        bool is_out = fds[i].fd == out_;
        if (got <= 0) {
            close(fds[i].fd);
            (is_out ? out_ : err_) = -1;
        } else {
            (is_out ? out_buffer_ : err_buffer_).append(buffer, static_cast<size_t>(got));
        }
    }
    return true;
}

std::optional<std::string> Process::read_line(double timeout_seconds) {
    double deadline = now_seconds() + read_budget(timeout_seconds);
    auto keep = [this](const std::string& line) {
        recent_.push_back(line);
        if (recent_.size() > RecentLines) recent_.pop_front();
        return line;
    };
    for (;;) {
        // Buffered lines are served before the time is checked, so even a time-out of 0 returns a
        // line already here.
        size_t newline = out_buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = out_buffer_.substr(0, newline);
            out_buffer_.erase(0, newline + 1);
            return keep(line);
        }
        if (out_ < 0) {
            if (out_buffer_.empty()) return std::nullopt;
            std::string rest = out_buffer_;
            out_buffer_.clear();
            return keep(rest);
        }
        double left = deadline - now_seconds();
        // An unfinished line stays in the buffer for the next call.
        if (left <= 0) return std::nullopt;
        pump(left);
    }
}

std::optional<std::vector<std::string>> Process::read_until(const std::string& prefix,
                                                            double timeout_seconds) {
    // One deadline covers all the lines together, so a child that keeps talking cannot extend the
    // wait.
    double deadline = now_seconds() + read_budget(timeout_seconds);
    lines_.clear();
    for (;;) {
        double left = deadline - now_seconds();
        std::optional<std::string> line = read_line(left > 0 ? left : 0);
        if (!line) return std::nullopt;
        lines_.push_back(*line);
        if (line->compare(0, prefix.size(), prefix) == 0) return lines_;
    }
}

std::vector<std::string> Process::read_all(double timeout_seconds) {
    double deadline = now_seconds() + read_budget(timeout_seconds);
    std::vector<std::string> lines;
    for (;;) {
        double left = deadline - now_seconds();
        std::optional<std::string> line = read_line(left > 0 ? left : 0);
        if (!line) return lines;
        lines.push_back(*line);
    }
}

bool Process::running() {
    if (exited_) return false;
    int status;
    // Reaps the child if it has ended, which is why the status is stored at once for wait().
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
        exited_ = true;
        status_ = decode_status(status);
    }
    return !exited_;
}

int Process::wait(double timeout_seconds) {
    double deadline = now_seconds() + read_budget(timeout_seconds);
    while (running()) {
        double left = deadline - now_seconds();
        if (left <= 0) {
            kill(pid_, SIGKILL);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            exited_ = true;
            status_ = -1;
            // After a kill the output still in the pipes is not collected.
            return -1;
        }
        // Keep draining the output so that a child writing a lot cannot block.
        if (!pump(left < 0.05 ? left : 0.05)) usleep(10000);
    }
    // Collect what is left in the pipes.
    while (pump(0.2)) {
        if (out_ < 0 && err_ < 0) break;
    }
    return status_;
}

std::string Process::last_output(size_t count) {
    if (!exited_) pump(0);
    std::vector<std::string> lines(recent_.begin(), recent_.end());
    // Lines the test has not read yet come after those it has.
    size_t start = 0, end;
    while ((end = out_buffer_.find('\n', start)) != std::string::npos) {
        lines.push_back(out_buffer_.substr(start, end - start));
        start = end + 1;
    }
    if (start < out_buffer_.size()) lines.push_back(out_buffer_.substr(start) + " (no line end)");
    std::string text;
    if (lines.empty()) text = "  (nothing on standard output)\n";
    // With 45 lines and a count of 20 it starts at index 25.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text += "  | " + lines[i] + "\n";
    if (!err_buffer_.empty()) {
        const size_t tail = 2000;
        text += "  standard error" + std::string(err_buffer_.size() > tail ? " (its end)" : "") +
                ":\n" +
                err_buffer_.substr(err_buffer_.size() > tail ? err_buffer_.size() - tail : 0);
        if (text.back() != '\n') text += '\n';
    }
    return text;
}

const std::string& Process::error_output() {
    pump(0);
    return err_buffer_;
}

} // namespace zz_test
