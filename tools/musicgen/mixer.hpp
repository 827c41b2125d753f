#pragma once
// Renders every part, routes them through ducking, echo and room, and
// masters the result to a safe peak level.

#include "stereo.hpp"

namespace musicgen {

struct MixReport {
    double peak;       // linear, after limiting
    double limiter_db; // deepest gain reduction
};

Stereo render_track(MixReport& report);

} // namespace musicgen
