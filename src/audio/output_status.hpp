#pragma once

#include "audio/error.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::audio {

// What the output thread tells the rest of the program about its device: how
// many underruns it recovered from, and whether the device was lost for good.
// The thread only stores atomics (no lock, no allocation); the error text is
// put together on the reader's thread.
class OutputStatus {
public:
    // Output thread ---------------------------------------------------------------

    void count_underrun() noexcept;
    // `reason` must be static text (see PcmDevice::describe). The first loss is kept.
    void lose(std::string_view reason) noexcept;

    // Any thread ------------------------------------------------------------------

    [[nodiscard]] std::uint64_t underruns() const noexcept;
    // "audio output lost: <reason>" once the device was lost.
    [[nodiscard]] std::optional<AudioError> lost() const;

private:
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<bool> losing_{false}; // claimed by the first loss
    std::atomic<bool> lost_{false};   // published once the fields below are set
    std::atomic<const char*> reason_{nullptr};
    std::atomic<std::size_t> reason_size_{0};
};

} // namespace orvel::audio
