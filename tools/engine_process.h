// SPDX-License-Identifier: GPL-3.0-or-later
// An engine program run as a child process on a pair of pipes, for the referee tools:
// lines written to its standard input, lines read from its standard output with a time-out.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A command line split into words: blanks separate them, and single or double quotes
// keep blanks inside one word. Empty when the text holds no word.
std::vector<std::string> split_command(const std::string& text);

class EngineProcess {
  public:
    EngineProcess() = default;
    ~EngineProcess() { stop(); }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Starts the program (looked up in PATH when it has no slash) with its arguments;
    // the working directory is kept unless dir is given, and its standard error goes to
    // err_file when that is given. False if it cannot be started (a program that does not
    // exist is seen as an end of output).
    bool start(const std::vector<std::string>& argv, const std::string& dir = "",
               const std::string& err_file = "");
    bool write_line(const std::string& line);
    // The next output line without its line end, or false at the end of output or after
    // the time-out (in seconds).
    bool read_line(std::string* line, double timeout);
    // Reads up to the first line starting with the prefix; false if none comes in time.
    // Each line passed over goes to skipped when it is given.
    bool read_until(const std::string& prefix, std::string* line, double timeout,
                    const std::function<void(const std::string&)>& skipped = nullptr);
    // The output has ended (the program closed it or died).
    bool ended() const { return ended_; }
    // Sends "quit" (or nothing if quit is empty), closes the input and waits up to grace
    // seconds, taking in and dropping what the program still writes, then kills it.
    // Returns its exit status, or -1 when it was killed or ended by a signal.
    int stop(const std::string& quit = "quit", double grace = 1.0);
    // The process id while it runs, else -1.
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    bool ended_ = false;
    std::string buffer_;
};
