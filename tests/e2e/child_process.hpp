#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orvel::testing {

// A program started by a test, with its standard output and error captured.
// The destructor kills it if it is still running, so a failing test leaves
// nothing behind.
class ChildProcess {
public:
    // `environment` entries replace or add variables; an empty value removes one.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads what is available until `text` has appeared on standard output or
    // the timeout passes; true when it appeared.
    bool wait_for_stdout(const std::string& text, std::chrono::milliseconds timeout);

    // Waits for the exit, reading both streams; the exit status, or empty on timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

    // Asks the program to stop as Ctrl-C would.
    void interrupt() const;

    // Sends `number` (e.g. SIGSTOP, SIGCONT, SIGKILL) to the program while it runs.
    void signal(int number) const;

    [[nodiscard]] const std::string& out() const { return out_; }
    [[nodiscard]] const std::string& err() const { return err_; }
    [[nodiscard]] std::chrono::steady_clock::time_point started() const { return started_; }

private:
    void pump(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    std::optional<int> status_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace orvel::testing
