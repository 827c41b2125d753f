#pragma once
// Tempo grid and pitch helpers shared by every part of the track.

#include <cmath>
#include <cstddef>

namespace musicgen {

inline constexpr int kSampleRate = 48000;
inline constexpr double kRate = kSampleRate;

// 128 BPM at 48 kHz is exactly 22500 samples per beat, so every grid
// position lands on a whole sample and never drifts.
inline constexpr std::size_t kBeatSamples = 22500;
inline constexpr double kBeatSeconds = 60.0 / 128.0;

// Four count-in beats come before beat 0 (t = 1.875 s).
inline constexpr std::size_t kBeatZeroSample = 4 * kBeatSamples;

// 106.9 s: the fade ends at beat 208 (99.375 s), the rest is the tail.
inline constexpr std::size_t kTotalSamples = 5'131'200;

inline std::size_t beat_to_sample(double beat) {
    const double s = static_cast<double>(kBeatZeroSample) + beat * static_cast<double>(kBeatSamples);
    return static_cast<std::size_t>(std::llround(s));
}

inline double sample_to_beat(std::size_t n) {
    return (static_cast<double>(n) - static_cast<double>(kBeatZeroSample)) / static_cast<double>(kBeatSamples);
}

inline double beats_to_seconds(double beats) { return beats * kBeatSeconds; }

inline double frame_seconds(std::size_t i) { return static_cast<double>(i) / kRate; }

inline std::size_t seconds_to_frames(double s) { return static_cast<std::size_t>(std::ceil(s * kRate)); }

inline double midi_to_hz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

} // namespace musicgen
