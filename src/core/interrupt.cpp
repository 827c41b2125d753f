/*
 * Replaces the actions for SIGINT, SIGTERM and SIGHUP with a handler that only stores the signal
 * number, keeping each previous action for the guard's destructor to restore. The rest of the
 * program polls that number and, once it has released what it holds, calls reraise_noted to end
 * the process with the noted signal.
 */
#include "core/interrupt.hpp"

#include <array>
#include <csignal>

namespace orvel::interrupt {

namespace {

constexpr std::array<int, 3> noted_signals = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> last_noted{0};
std::array<struct sigaction, noted_signals.size()> previous{};

// A signal handler may only touch lock-free atomics; a store that took a lock could deadlock if
// the signal arrived in the middle of it.
static_assert(std::atomic<int>::is_always_lock_free, "the note is written from a signal handler");

extern "C" void note_signal(int signal) { last_noted.store(signal); }

} // namespace

// No SA_RESTART: a blocking call returns early, so the note is seen soon.
Guard::Guard() noexcept {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < noted_signals.size(); ++i) ::sigaction(noted_signals[i], &action, &previous[i]);
}

Guard::~Guard() {
    for (std::size_t i = 0; i < noted_signals.size(); ++i) ::sigaction(noted_signals[i], &previous[i], nullptr);
}

int noted() noexcept { return last_noted.load(); }

const std::atomic<int>& noted_flag() noexcept { return last_noted; }

void reraise_noted() noexcept {
    const int signal = last_noted.load();
    if (signal == 0) return;
    // Restoring the default action first makes the raise end the process instead of being noted
    // again, and unblocking covers a signal blocked in this thread.
    std::signal(signal, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signal);
}

} // namespace orvel::interrupt
