#pragma once

#include <string>
#include <string_view>

namespace orvel {

// Thrown by `fatal` and caught only by the entry point: the stack unwinds so
// that everything created so far is released in reverse order, then the
// process exits with a failure status. Nothing else in the program throws or
// catches it, so no fallible operation reports through it.
class FatalStop {
public:
    explicit FatalStop(std::string message) : message_(std::move(message)) {}
    [[nodiscard]] const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A broken invariant or an unrecoverable start-up failure: writes `message`
// and a newline to standard error, marks the process as stopping and unwinds.
[[noreturn]] void fatal(std::string_view message);

// True once a fatal stop has begun; destructors that would announce a normal
// shutdown stay quiet then.
[[nodiscard]] bool fatal_stop_in_progress() noexcept;

} // namespace orvel
