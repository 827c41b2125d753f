#pragma once

#include "audio/error.hpp"
#include "audio/pcm_device.hpp"

#include <expected>
#include <memory>
#include <string_view>

namespace orvel::audio {

// Opens the named ALSA playback device (e.g. "default") and settles on a
// configuration near 48000 Hz, 2 channels, 16-bit or float samples, about
// 1 s of buffer in 50 ms periods, taking what the device offers.
[[nodiscard]] std::expected<std::unique_ptr<PcmDevice>, AudioError> open_alsa_device(std::string_view name);

// How an ALSA device describes a failure: ALSA's own codes in its words, an
// errno as `errno_text`. Always static text (see PcmDevice::describe).
[[nodiscard]] std::string_view describe_alsa_failure(PcmFailure failure) noexcept;

} // namespace orvel::audio
