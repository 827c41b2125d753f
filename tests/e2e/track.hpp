#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::testing {

// Interleaved 16-bit stereo samples at 48000 Hz.
using Samples = std::vector<std::int16_t>;

// Decodes the first `seconds` of an Ogg Vorbis file to 16-bit samples.
[[nodiscard]] Samples decode_ogg_file(const std::string& path, double seconds);

[[nodiscard]] Samples read_raw_s16(const std::string& path);

// Where `track` begins inside `recording`, judged by the first sample above
// `threshold` in each, then refined within ±`search` frames by correlation.
struct Alignment {
    std::int64_t offset_frames = 0;
    double correlation = 0.0; // normalised, over `span_frames` frames
};
[[nodiscard]] Alignment align(const Samples& track, const Samples& recording, int threshold, std::int64_t search,
                              std::int64_t span_frames);

} // namespace orvel::testing
