#include "support/forked.hpp"

#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvel::testing {

ForkedOutcome run_forked(const std::function<int()>& process) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        // On a thread of its own, so nothing of the test's catches what escapes
        // `process`: as from main, that ends the process without unwinding.
        int status = 0;
        std::thread([&] { status = process(); }).join();
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    ForkedOutcome outcome;
    char buffer[512];
    for (ssize_t got = 0; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        outcome.err.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    if (WIFEXITED(raw)) outcome.exit_code = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) outcome.signal = WTERMSIG(raw);
    return outcome;
}

} // namespace orvel::testing
