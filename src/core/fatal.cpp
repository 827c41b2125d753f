/*
 * Keeps the process-wide fatal-stop flag and reports running out of memory. fatal() writes its
 * message, sets the flag and throws FatalStop. mark_fatal_stop and StopOnUnwind set the flag
 * without a message, and the out-of-memory text is written at most once.
 */
#include "core/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <unistd.h>

namespace orvel {

namespace {
// A lone flag with no data published through it, so relaxed ordering is enough.
std::atomic<bool> stopping{false};
std::atomic<bool> out_of_memory_reported{false};
} // namespace

void fatal(std::string_view message) {
    stopping.store(true, std::memory_order_relaxed);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    // Flushed before the throw, so the message comes before anything written while unwinding.
    std::fflush(stderr);
    throw FatalStop(std::string(message));
}

bool fatal_stop_in_progress() noexcept { return stopping.load(std::memory_order_relaxed); }

void mark_fatal_stop() noexcept { stopping.store(true, std::memory_order_relaxed); }

void report_out_of_memory() noexcept {
    // exchange() makes the report happen once, even across threads.
    if (out_of_memory_reported.exchange(true)) return;
    // Straight to the descriptor: no buffer to allocate, nothing else queued.
    std::fflush(stderr);
    constexpr std::string_view message = "out of memory\n";
    (void)::write(STDERR_FILENO, message.data(), message.size());
}

void out_of_memory_stop() {
    mark_fatal_stop();
    report_out_of_memory();
    throw std::bad_alloc();
}

// Remembers how many exceptions were in flight at construction; only one that begins later counts
// as a stop.
StopOnUnwind::StopOnUnwind() noexcept : uncaught_at_start_(std::uncaught_exceptions()) {}

StopOnUnwind::~StopOnUnwind() {
    if (std::uncaught_exceptions() > uncaught_at_start_) mark_fatal_stop();
}

} // namespace orvel
