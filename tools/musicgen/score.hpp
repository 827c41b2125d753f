#pragma once
// The musical material: form, harmony and melody, all in beats.

#include <array>
#include <span>

namespace musicgen {

// Section starts, in beats from beat 0.
namespace form {
inline constexpr double kCountIn = -4.0;
inline constexpr double kBass = 32.0;
inline constexpr double kGroove = 64.0;
inline constexpr double kLead = 128.0;
inline constexpr double kBreak = 192.0;
inline constexpr double kFadeStart = 200.0;
inline constexpr double kFadeEnd = 208.0;
} // namespace form

// A minor, i - VI - III - VII, two bars per chord: one cycle is 32 beats,
// so every section starts on the tonic.
inline constexpr double kChordBeats = 8.0;

struct Chord {
    int bass;               // MIDI root for the bass line
    std::array<int, 4> pad; // close voicing around middle C
};

const Chord& chord_at(double beat);

struct MelodyNote {
    double beat;   // relative to the start of the lead section
    double length; // beats
    int midi;
};

// 16 bars, two 8-bar phrases over two chord cycles.
std::span<const MelodyNote> lead_melody();

// Pad low-pass cutoff across the track; continuous so sections open up
// without jumps.
double pad_cutoff_hz(double beat);

} // namespace musicgen
