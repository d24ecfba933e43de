// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program (or a tool) as a child process for protocol tests: writes
// lines to its standard input, reads its standard output line by line with a
// time-out, collects its standard error, and reports its exit status.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zz_test {

// How many times longer the tests wait in this build (tests/CMakeLists.txt:
// two in the sanitized build, which runs several times slower).
constexpr double TimeScale = ZZ_TEST_TIME_SCALE;
// How long to wait for an answer that comes at once (a pong, the reply to a
// command, a start-up line): generous for a loaded machine, yet short enough
// that a missing answer fails the test in seconds rather than minutes.
constexpr double AnswerSeconds = 10.0 * TimeScale;
// How long to wait for the end of a search the test has limited (a fixed
// depth, a short clock) or for a short run of the program to finish.
constexpr double SearchSeconds = 30.0 * TimeScale;
// Once the running test has failed, no read waits longer than this: waiting
// can no longer change the verdict, only delay it.
constexpr double AfterFailureSeconds = 0.1 * TimeScale;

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
    // Kills the child if it still runs and reaps it; if the running test has
    // failed, prints what the child wrote last.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Sends the bytes as they are; false if the child no longer reads, or
    // has not taken them within SearchSeconds.
    bool write(const std::string& bytes);
    // Sends the text followed by a newline.
    bool write_line(const std::string& line);
    // Waits until the child has read everything written to its standard input
    // so far, so that what is written next reaches it in another read; false
    // if it has not after the time-out.
    bool wait_input_taken(double timeout_seconds = AnswerSeconds);
    // Closes the child's standard input (it sees the end of input).
    void close_input();

    // The next line of standard output without its newline; nothing on
    // time-out or at the end of output (a last unterminated piece is returned).
    // Every read waits at most AfterFailureSeconds once the test has failed.
    std::optional<std::string> read_line(double timeout_seconds = AnswerSeconds);
    // Lines up to and including the first one for which the text is a prefix;
    // nothing if the output ends or the time runs out first (the lines read so
    // far are kept in lines_read()).
    std::optional<std::vector<std::string>> read_until(const std::string& prefix,
                                                       double timeout_seconds = AnswerSeconds);
    // Every line until the end of standard output (or the time-out).
    std::vector<std::string> read_all(double timeout_seconds = AnswerSeconds);
    // Lines gathered by the last read_until().
    const std::vector<std::string>& lines_read() const { return lines_; }
    // The last lines the child wrote on standard output (read or not yet read)
    // and the end of its standard error, for the message of a failed test. A
    // failed test prints it anyway when the process object goes.
    std::string last_output(size_t count = 20);

    // Waits for the child to end: its exit status, 128 + signal number if a
    // signal ended it, or -1 if it still runs after the time-out (it is then killed).
    int wait(double timeout_seconds = AnswerSeconds);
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

    std::string program_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_buffer_, err_buffer_;
    std::vector<std::string> lines_;
    std::deque<std::string> recent_; // the last lines returned by read_line()
    bool exited_ = false;
    int status_ = -1;
};

} // namespace zz_test
