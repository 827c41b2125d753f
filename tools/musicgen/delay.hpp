#pragma once
// Ping-pong echo: the mono sum of the send bounces left, right, left...
// with darkening repeats. Returns the wet signal only.

#include <cstddef>

#include "stereo.hpp"

namespace musicgen {

struct DelaySettings {
    std::size_t delay_frames;
    double feedback;
    double tone_hz; // low-pass inside the loop
};

Stereo render_ping_pong(const Stereo& send, const DelaySettings& settings);

} // namespace musicgen
