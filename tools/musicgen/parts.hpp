#pragma once
// The arrangement: which voice plays what, when. Each function renders one
// dry stem for the whole track.

#include <cstddef>
#include <vector>

#include "stereo.hpp"

namespace musicgen {

// Four-on-the-floor from beat 0 up to the break.
std::vector<std::size_t> kick_onsets();

Stereo render_kicks(const std::vector<std::size_t>& onsets);
Stereo render_count_in();
Stereo render_hats();
Stereo render_claps();
Stereo render_transitions(); // crashes and risers
Stereo render_bass_line();
Stereo render_pads(); // already filtered by the cutoff automation
Stereo render_stabs();
Stereo render_lead_line();

} // namespace musicgen
