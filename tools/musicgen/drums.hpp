#pragma once
// One-shot percussion voices. Each renders a single hit additively into
// `out` starting at sample `start`.

#include <cstddef>

#include "stereo.hpp"

namespace musicgen {

void render_kick(Stereo& out, std::size_t start, double gain);

struct HatHit {
    double decay; // seconds
    double gain;
    double pan;
};
void render_hat(Stereo& out, std::size_t start, const HatHit& hit);

void render_clap(Stereo& out, std::size_t start, double gain);
void render_stick(Stereo& out, std::size_t start, double gain);

} // namespace musicgen
