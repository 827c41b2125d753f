#pragma once

#include <atomic>

namespace orvel::interrupt {

// While a guard lives, Ctrl-C (SIGINT), a kill (SIGTERM) and a closed
// terminal (SIGHUP) are only noted: the program sees the note at its next
// check, finishes and releases what it holds, and then lets the signal end
// the process with `reraise_noted`. The previous actions come back when the
// guard goes.
class Guard {
public:
    Guard() noexcept;
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// The last signal noted, or 0 when none was.
[[nodiscard]] int noted() noexcept;

// The note itself, for loops that poll it from deeper down.
[[nodiscard]] const std::atomic<int>& noted_flag() noexcept;

// Ends the process with the noted signal's default action, so the shell sees
// the usual status (130 for Ctrl-C); returns at once when nothing was noted.
void reraise_noted() noexcept;

} // namespace orvel::interrupt
