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

// Marks a fatal stop without a message, for a failure whose message is
// written later (an exception that reached the entry point).
void mark_fatal_stop() noexcept;

// The program's new-handler: an allocation that fails is a fatal stop from
// that moment. Marks the stop, writes "out of memory" once without
// allocating, and throws std::bad_alloc to unwind to the entry point.
[[noreturn]] void out_of_memory_stop();

// Writes "out of memory" unless it was written already; for a std::bad_alloc
// that reached the entry point without passing the new-handler.
void report_out_of_memory() noexcept;

// Declared after the objects that announce a normal shutdown (the audio
// output): an exception unwinding past it marks a fatal stop before they
// are destroyed, so they stay quiet and the entry point explains the stop.
class StopOnUnwind {
public:
    StopOnUnwind() noexcept;
    ~StopOnUnwind();
    StopOnUnwind(const StopOnUnwind&) = delete;
    StopOnUnwind& operator=(const StopOnUnwind&) = delete;

private:
    int uncaught_at_start_;
};

} // namespace orvel
