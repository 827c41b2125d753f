#pragma once
// Stereo room: parallel damped combs into series allpasses, with a short
// pre-delay. Returns the wet signal only.

#include "stereo.hpp"

namespace musicgen {

struct ReverbSettings {
    double feedback; // comb feedback, sets decay time
    double damping;  // 0..1, high-frequency loss per pass
    double predelay_s;
};

Stereo render_reverb(const Stereo& send, const ReverbSettings& settings);

} // namespace musicgen
