#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::testing {

// Interleaved 16-bit stereo samples at 48000 Hz.
using Samples = std::vector<std::int16_t>;

// Decodes `seconds` of an Ogg Vorbis file, from `from_seconds` on, to 16-bit samples.
[[nodiscard]] Samples decode_ogg_file(const std::string& path, double seconds, double from_seconds = 0.0);

[[nodiscard]] Samples read_raw_s16(const std::string& path);

// Where one piece of the track was found in the recording: recording frame
// = track frame + `offset_frames`, with the normalised correlation there.
struct PieceMatch {
    std::int64_t offset_frames = 0;
    double correlation = 0.0;
};

// Whether a recording plays the track: five seconds of the track, from just
// after its first loud frame, in pieces of a quarter second, each looked for
// within a second of where the piece before it was found. A drop-out (the
// sound server mixes silence into a stream that ran dry) or a hole in the
// recording moves the pieces after it and spoils at most the pieces it
// falls into, so a few spoilt pieces are allowed; other music, or none,
// matches no piece.
struct Hearing {
    std::vector<PieceMatch> pieces; // as far as they were looked for
    int matching = 0;               // pieces correlating above `match_correlation`
    [[nodiscard]] bool plays_the_track() const;
    // One line: how many pieces match, and each run of pieces at one offset.
    [[nodiscard]] std::string summary() const;
};

inline constexpr double match_correlation = 0.99;

[[nodiscard]] Hearing hear_track(const Samples& track, const Samples& recording);

// How many frames a recording must hold, after its first loud frame, for
// hear_track to see every piece even if they all came late by the search width.
[[nodiscard]] std::int64_t frames_needed_after_first_sound();

// The first frame with a sample louder than hear_track's threshold; -1 if none.
[[nodiscard]] std::int64_t first_loud_frame(const Samples& samples);

} // namespace orvel::testing
