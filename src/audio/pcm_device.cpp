#include "audio/pcm_device.hpp"

#include <array>

namespace orvel::audio {

namespace {

// The C library's descriptions, written down: the call that gives them
// without formatting (strerrordesc_np) is missing from the older C libraries
// the release runs on, and strerror formats an unknown code into a buffer of
// the calling thread's. Linux's error numbers are part of its ABI.
constexpr std::array<const char*, 134> errno_texts{
#include "audio/errno_texts.inc"
};

} // namespace

std::string_view errno_text(PcmFailure failure) noexcept {
    constexpr std::string_view unknown = "unknown device error";
    const long long number = -static_cast<long long>(failure.code);
    if (number < 0 || number >= std::ssize(errno_texts)) return unknown;
    const char* text = errno_texts[static_cast<std::size_t>(number)];
    return text != nullptr ? std::string_view(text) : unknown;
}

std::string_view PcmDevice::describe(PcmFailure failure) const noexcept { return errno_text(failure); }

} // namespace orvel::audio
