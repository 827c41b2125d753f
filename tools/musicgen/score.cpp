/*
 * Holds the track's fixed harmony, lead melody and pad filter curve, and answers queries by beat.
 * chord_at maps any beat, count-in beats included, onto a four-chord cycle of kChordBeats per
 * chord. lead_melody exposes the note table as a read-only span. pad_cutoff_hz interpolates a
 * breakpoint table geometrically between points and holds the end values outside it.
 */
#include "score.hpp"

#include <cmath>

namespace musicgen {

namespace {

// Each entry pairs a bass MIDI root with four pad notes. The array order is the order chord_at
// cycles through.
constexpr std::array<Chord, 4> kProgression = {{
    {33, {52, 57, 60, 64}}, // Am:    E3 A3 C4 E4
    {29, {53, 57, 60, 64}}, // Fmaj7: F3 A3 C4 E4
    {36, {52, 55, 60, 64}}, // C:     E3 G3 C4 E4
    {31, {50, 55, 59, 62}}, // G:     D3 G3 B3 D4
}};

// Beats are offsets from the lead section start. The last note starts at 61 and lasts 3 beats, so
// it ends at 64, which is two 32-beat chord cycles.
constexpr MelodyNote kMelody[] = {
    // Phrase one: answers the chords from below.
    {0.0, 0.75, 69},
    {0.75, 0.75, 72},
    {1.5, 1.0, 76},
    {2.5, 0.5, 74},
    {3.0, 1.0, 72},
    {4.0, 0.5, 71},
    {4.5, 0.5, 72},
    {5.0, 2.5, 69},
    {8.0, 0.75, 69},
    {8.75, 0.75, 72},
    {9.5, 1.0, 77},
    {10.5, 0.5, 76},
    {11.0, 1.0, 72},
    {12.0, 0.5, 69},
    {12.5, 0.5, 72},
    {13.0, 2.5, 76},
    {16.0, 0.75, 67},
    {16.75, 0.75, 72},
    {17.5, 1.0, 76},
    {18.5, 0.5, 79},
    {19.0, 1.0, 76},
    {20.0, 0.5, 74},
    {20.5, 0.5, 76},
    {21.0, 2.5, 72},
    {24.0, 0.75, 71},
    {24.75, 0.75, 74},
    {25.5, 1.0, 79},
    {26.5, 0.5, 81},
    {27.0, 1.0, 79},
    {28.0, 0.5, 76},
    {28.5, 0.5, 74},
    {29.0, 1.0, 71},
    {30.0, 0.5, 74},
    {30.5, 1.5, 76},
    // Phrase two: the same rhythm an octave-ish higher, resolving on A.
    {32.0, 0.75, 76},
    {32.75, 0.75, 81},
    {33.5, 1.0, 84},
    {34.5, 0.5, 83},
    {35.0, 1.0, 81},
    {36.0, 0.5, 79},
    {36.5, 0.5, 81},
    {37.0, 2.5, 76},
    {40.0, 0.75, 77},
    {40.75, 0.75, 81},
    {41.5, 1.0, 84},
    {42.5, 0.5, 81},
    {43.0, 1.0, 79},
    {44.0, 0.5, 77},
    {44.5, 0.5, 76},
    {45.0, 2.5, 72},
    {48.0, 0.75, 76},
    {48.75, 0.75, 79},
    {49.5, 1.0, 84},
    {50.5, 0.5, 83},
    {51.0, 1.0, 79},
    {52.0, 0.5, 76},
    {52.5, 0.5, 79},
    {53.0, 2.5, 76},
    {56.0, 0.75, 74},
    {56.75, 0.75, 79},
    {57.5, 1.0, 83},
    {58.5, 0.5, 81},
    {59.0, 1.0, 79},
    {60.0, 0.5, 74},
    {60.5, 0.5, 76},
    {61.0, 3.0, 81},
};

// Breakpoint on the pad cutoff curve. Beats must rise strictly through the table, since
// pad_cutoff_hz divides by the gap between neighbours.
struct CutoffPoint {
    double beat;
    double hz;
};

// Interpolated in log-frequency so sweeps sound even.
constexpr CutoffPoint kPadCutoff[] = {
    {0.0, 350.0}, {32.0, 1800.0}, {64.0, 2600.0}, {128.0, 3200.0}, {192.0, 4200.0}, {200.0, 2400.0}, {208.0, 900.0},
};

} // namespace

const Chord& chord_at(double beat) {
    // floor rather than truncation keeps count-in beats in the right cycle: beat -4 gives cycle
    // -1, not 0.
    const auto cycle = static_cast<long>(std::floor(beat / kChordBeats));
    // Adding 4 after % corrects the negative remainder: cycle -1 gives (-1 + 4) % 4 = 3, the last
    // chord.
    const long idx = ((cycle % 4) + 4) % 4;
    return kProgression[static_cast<std::size_t>(idx)];
}

std::span<const MelodyNote> lead_melody() { return kMelody; }

double pad_cutoff_hz(double beat) {
    const std::span<const CutoffPoint> pts = kPadCutoff;
    if (beat <= pts.front().beat) return pts.front().hz;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (beat <= pts[i].beat) {
            const double x = (beat - pts[i - 1].beat) / (pts[i].beat - pts[i - 1].beat);
            // Geometric blend. Halfway between beat 0 (350 Hz) and beat 32 (1800 Hz), beat 16
            // gives 350 * sqrt(1800/350) ≈ 794 Hz rather than the linear 1075 Hz.
            return pts[i - 1].hz * std::pow(pts[i].hz / pts[i - 1].hz, x);
        }
    }
    // Beats after the last point hold its 900 Hz.
    return pts.back().hz;
}

} // namespace musicgen
