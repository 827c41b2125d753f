#include "audio/pcm_device.hpp"

#include <cstring>

namespace orvel::audio {

std::string_view PcmDevice::describe(PcmFailure failure) const noexcept {
    // Unlike strerror, the description is never formatted into a shared buffer.
    const char* text = strerrordesc_np(-failure.code);
    return text != nullptr ? std::string_view(text) : std::string_view("unknown device error");
}

} // namespace orvel::audio
