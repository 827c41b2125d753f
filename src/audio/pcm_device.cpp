#include "audio/pcm_device.hpp"

#include <cstring>

namespace orvel::audio {

std::string_view errno_text(PcmFailure failure) noexcept {
    // Unlike strerror, which formats an unknown code into a buffer of the
    // calling thread's, the description is a constant or nothing.
    const char* text = strerrordesc_np(-failure.code);
    return text != nullptr ? std::string_view(text) : std::string_view("unknown device error");
}

std::string_view PcmDevice::describe(PcmFailure failure) const noexcept { return errno_text(failure); }

} // namespace orvel::audio
