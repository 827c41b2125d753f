#include "core/fatal.hpp"

#include <atomic>
#include <cstdio>

namespace orvel {

namespace {
std::atomic<bool> stopping{false};
}

void fatal(std::string_view message) {
    stopping.store(true, std::memory_order_relaxed);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    throw FatalStop(std::string(message));
}

bool fatal_stop_in_progress() noexcept { return stopping.load(std::memory_order_relaxed); }

} // namespace orvel
