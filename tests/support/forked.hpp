#pragma once

#include <functional>
#include <string>

namespace orvel::testing {

// How a forked child ended and what it wrote to standard error.
struct ForkedOutcome {
    int exit_code = -1; // -1 when a signal ended the child
    int signal = 0;
    std::string err;
};

// Runs `process` in a forked child, which exits with the status it returns
// (an exception escaping it ends the child as one escaping main would, without
// unwinding); for endings that belong to the whole process (a fatal stop, a
// signal).
[[nodiscard]] ForkedOutcome run_forked(const std::function<int()>& process);

} // namespace orvel::testing
