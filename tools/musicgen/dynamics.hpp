#pragma once
// Gain curves over the whole track: kick ducking, the closing fade, and the
// master peak limiter.

#include <cstddef>
#include <vector>

#include "stereo.hpp"

namespace musicgen {

// Dips to (1 - depth) within a few ms of each kick and recovers over
// `recover_s`, giving the pumping feel of sidechain compression.
std::vector<float> duck_curve(const std::vector<std::size_t>& kicks, std::size_t frames, double depth,
                              double recover_s);

// 1 before `from`, linear to 0 at `to`, 0 after.
std::vector<float> fade_curve(std::size_t frames, std::size_t from, std::size_t to);

// Look-ahead limiter: the gain is always at or below what each sample needs,
// and changes smoothly. Returns the deepest gain reduction in dB.
double limit_peaks(Stereo& audio, double ceiling);

double peak_of(const Stereo& audio);

} // namespace musicgen
