/*
 * Starts a program with posix_spawn and collects what it writes while the test waits. Its standard
 * output and error each go into a pipe, and its standard input reads from /dev/null. pump is the
 * one reader: wait_for_stdout and wait_for_exit call it in short polls, and it closes a pipe's
 * read end and sets its descriptor to -1 once that stream reaches end of file. wait_for_exit reaps
 * the child and records its status; after that, signal and the destructor leave the process alone.
 */
#include "e2e/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvel::testing {

namespace {

// Copies the inherited environment into a map sorted by name, then applies the changes: an empty
// value erases the name, and any other value replaces or adds it. Inherited entries without '='
// are dropped.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            all.erase(name);
        } else {
            all[name] = value;
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : all) result.push_back(name + "=" + value);
    return result;
}

// The pointers point into `strings`, so `strings` must stay alive and unresized while they are
// used; the trailing null ends the list as posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the child; the dup2 onto descriptors 1 and 2 gives
    // the child copies without that flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = merged_environment(environment);
    auto arg_pointers = pointers(args);
    auto env_pointers = pointers(env);
    // Taken just before the spawn, so started() is no later than the child's first instruction.
    started_ = std::chrono::steady_clock::now();
    const int error = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends, so reads see end of file once the child's own copies close.
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    if (error != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
}

ChildProcess::~ChildProcess() {
    // Only an unreaped child is killed, and waitpid then reaps it so no zombie remains.
    if (!status_.has_value() && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::interrupt() const { signal(SIGINT); }

void ChildProcess::signal(int number) const {
    // Once status_ is set the pid has been reaped, so nothing is sent to it.
    if (!status_.has_value() && pid_ > 0) kill(pid_, number);
}

void ChildProcess::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    // A timeout or an error reads nothing. poll skips negative descriptors, so a stream already
    // closed is never read.
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    char buffer[4096];
    for (auto& fd : fds) {
        // POLLHUP is included so a hang-up without data still leads to the read that returns 0 and
        // closes the stream.
        if ((fd.revents & (POLLIN | POLLHUP)) == 0 || fd.fd < 0) continue;
        const ssize_t got = read(fd.fd, buffer, sizeof buffer);
        // Each call reads at most 4096 bytes per stream; the rest waits for the next pump.
        if (got > 0) (fd.fd == out_fd_ ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
        if (got == 0) {
            // End of stream: stop polling it.
            if (fd.fd == out_fd_) {
                close(out_fd_);
                out_fd_ = -1;
            } else {
                close(err_fd_);
                err_fd_ = -1;
            }
        }
    }
}

bool ChildProcess::wait_for_stdout(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_.find(text) == std::string::npos) {
        // With both streams closed no more output can arrive, so it gives up before the deadline.
        if (std::chrono::steady_clock::now() >= deadline || (out_fd_ < 0 && err_fd_ < 0)) return false;
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_.has_value()) {
        if (out_fd_ >= 0 || err_fd_ >= 0) {
            pump(std::chrono::milliseconds(20));
        } else {
            usleep(20'000);
        }
        int raw = 0;
        // WNOHANG returns 0 while the child still runs, so this loop keeps polling instead of
        // blocking.
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            // A normal exit gives its code; a death by signal gives 128 plus the signal, e.g.
            // SIGKILL (9) gives 137. The drain that follows reads both pipes to end of file
            // without a deadline, so out() and err() are complete.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            while (out_fd_ >= 0 || err_fd_ >= 0) pump(std::chrono::milliseconds(100));
            break;
        }
        // Checked after the reap attempt, so an exit found on the last pass still counts.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
    return status_;
}

} // namespace orvel::testing
