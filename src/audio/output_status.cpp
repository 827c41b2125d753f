/*
 * Counts the output thread's underruns and records one device loss using only atomics; any thread
 * can read the count, and a reader rebuilds the loss error from the stored reason pointer and
 * size.
 */
#include "audio/output_status.hpp"

namespace orvel::audio {

void OutputStatus::count_underrun() noexcept { underruns_.fetch_add(1, std::memory_order_relaxed); }

void OutputStatus::lose(std::string_view reason) noexcept {
    if (losing_.exchange(true, std::memory_order_relaxed)) return;
    reason_.store(reason.data(), std::memory_order_relaxed);
    reason_size_.store(reason.size(), std::memory_order_relaxed);
    // The release store pairs with the acquire load in lost(), so a reader that sees lost_ also
    // sees both reason fields.
    lost_.store(true, std::memory_order_release);
}

std::uint64_t OutputStatus::underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }

std::optional<AudioError> OutputStatus::lost() const {
    if (!lost_.load(std::memory_order_acquire)) return std::nullopt;
    const std::string_view reason(reason_.load(std::memory_order_relaxed),
                                  reason_size_.load(std::memory_order_relaxed));
    return AudioError::output_lost(reason);
}

} // namespace orvel::audio
