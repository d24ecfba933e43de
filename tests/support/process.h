// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program (or a tool) as a child process for protocol tests: writes
// lines to its standard input, reads its standard output line by line with a
// time-out, collects its standard error, and reports its exit status.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zz_test {

// Where and how the child runs.
struct ProcessOptions {
    std::string program;          // default: ZZ_BUILD_DIR "/zeruzariz"
    std::string cwd;              // default: the test's own working directory
    std::vector<std::string> env; // "NAME=value" entries added to (or replacing) the environment
};

class Process {
  public:
    // Starts the program with the given arguments (not including argv[0]).
    explicit Process(const std::vector<std::string>& args, const ProcessOptions& options = {});
    // Kills the child if it still runs and reaps it.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Sends the bytes as they are; false if the child no longer reads.
    bool write(const std::string& bytes);
    // Sends the text followed by a newline.
    bool write_line(const std::string& line);
    // Closes the child's standard input (it sees the end of input).
    void close_input();

    // The next line of standard output without its newline; nothing on
    // time-out or at the end of output (a last unterminated piece is returned).
    std::optional<std::string> read_line(double timeout_seconds = 20.0);
    // Lines up to and including the first one for which the text is a prefix;
    // nothing if the output ends or the time runs out first (the lines read so
    // far are kept in lines_read()).
    std::optional<std::vector<std::string>> read_until(const std::string& prefix,
                                                       double timeout_seconds = 20.0);
    // Every line until the end of standard output (or the time-out).
    std::vector<std::string> read_all(double timeout_seconds = 20.0);
    // Lines gathered by the last read_until().
    const std::vector<std::string>& lines_read() const { return lines_; }

    // Waits for the child to end: its exit status, 128 + signal number if a
    // signal ended it, or -1 if it still runs after the time-out (it is then killed).
    int wait(double timeout_seconds = 30.0);
    // Everything the child has written on standard error so far.
    const std::string& error_output();
    // Whether the child has ended (without waiting).
    bool running();
    // The child's process id.
    pid_t pid() const { return pid_; }

  private:
    // Moves waiting output into the buffers; waits at most timeout seconds
    // for some. False once both output streams have ended.
    bool pump(double timeout_seconds);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_buffer_, err_buffer_;
    std::vector<std::string> lines_;
    bool exited_ = false;
    int status_ = -1;
};

} // namespace zz_test
