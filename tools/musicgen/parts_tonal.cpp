#include <cstdint>

#include "filters.hpp"
#include "parts.hpp"
#include "score.hpp"
#include "synths.hpp"

namespace musicgen {

namespace {

NoteOn note_at(double beat, double length_beats, double midi, double gain) {
    return {beat_to_sample(beat), beats_to_seconds(length_beats), midi, gain};
}

} // namespace

Stereo render_bass_line() {
    Stereo out;
    // Entry section: one plucked note on every off-beat.
    for (int b = static_cast<int>(form::kBass); b < static_cast<int>(form::kGroove); ++b) {
        const int root = chord_at(b).bass;
        const int midi = (b % 4 == 3) ? root + 12 : root;
        render_bass(out, note_at(b + 0.5, 0.35, midi, 0.5), 500.0);
    }
    // Groove and peak: rolling sixteenths around the kick, accent on the off-beat.
    for (int b = static_cast<int>(form::kGroove); b < static_cast<int>(form::kBreak); ++b) {
        const int root = chord_at(b).bass;
        render_bass(out, note_at(b + 0.25, 0.18, root, 0.38), 700.0);
        render_bass(out, note_at(b + 0.5, 0.2, root + 12, 0.5), 1100.0);
        render_bass(out, note_at(b + 0.75, 0.18, root, 0.38), 700.0);
    }
    // Break: long, soft, dark notes under the pads.
    for (double b = form::kBreak; b < form::kFadeEnd; b += kChordBeats) {
        render_bass(out, note_at(b, kChordBeats - 0.25, chord_at(b).bass, 0.35), 150.0);
    }
    return out;
}

Stereo render_pads() {
    Stereo raw;
    for (double b = 0.0; b < form::kFadeEnd; b += kChordBeats) {
        const Chord& c = chord_at(b);
        // The intro pads swell in along with their opening filter.
        const double level = b < form::kBass ? 0.08 + 0.08 * b / form::kBass : 0.16;
        for (std::size_t k = 0; k < c.pad.size(); ++k) {
            const auto seed = static_cast<std::uint64_t>(b) * 16u + k;
            render_pad(raw, note_at(b, kChordBeats, c.pad[k], level), seed);
        }
    }
    Stereo out(raw.frames());
    Svf lp_l;
    Svf lp_r;
    for (std::size_t i = 0; i < raw.frames(); ++i) {
        const double hz = pad_cutoff_hz(sample_to_beat(i));
        lp_l.set(hz, 0.9);
        lp_r.set(hz, 0.9);
        out.left[i] = static_cast<float>(lp_l.run(raw.left[i]).low);
        out.right[i] = static_cast<float>(lp_r.run(raw.right[i]).low);
    }
    return out;
}

Stereo render_stabs() {
    Stereo out;
    // Syncopated sixteenths within each bar (in beats).
    static constexpr double kRhythm[] = {0.75, 1.5, 2.5, 3.25};
    for (double bar = form::kGroove; bar < form::kBreak; bar += 4.0) {
        // Softer under the lead so the melody stays on top.
        const double gain = bar >= form::kLead ? 0.07 : 0.09;
        for (double pos : kRhythm) {
            const double b = bar + pos;
            const Chord& c = chord_at(b);
            for (std::size_t k = 1; k < c.pad.size(); ++k) {
                const auto seed = static_cast<std::uint64_t>(b * 4.0) * 8u + k;
                const double pan = (static_cast<double>(k) - 2.0) * 0.3;
                render_stab(out, note_at(b, 0.2, c.pad[k] + 12, gain), pan, seed);
            }
        }
    }
    return out;
}

Stereo render_lead_line() {
    Stereo out;
    for (const MelodyNote& n : lead_melody()) {
        // Slightly detached so repeated rhythms articulate.
        render_lead(out, note_at(form::kLead + n.beat, n.length * 0.9, n.midi, 0.22));
    }
    return out;
}

} // namespace musicgen
