#pragma once
// Transition effects: crash cymbal and a noise riser into section changes.

#include <cstddef>

#include "stereo.hpp"

namespace musicgen {

void render_crash(Stereo& out, std::size_t start, double gain);

// Sweeps up over [start, end) and is silent exactly at `end`.
void render_riser(Stereo& out, std::size_t start, std::size_t end, double gain);

} // namespace musicgen
