/*
 * Renders single notes of four voices, adding each into a stereo buffer from the note's start
 * sample. Every call builds fresh oscillators and filters. It sizes the render with span_from over
 * the envelope length for the gate. It evaluates the envelope and filter cutoff against seconds
 * since note start. The pad and stab seed a Pcg32 from the caller's seed, so the same seed repeats
 * the same oscillator start phases.
 */
#include "synths.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "envelope.hpp"
#include "filters.hpp"
#include "oscillators.hpp"
#include "pcg.hpp"

namespace musicgen {

namespace {

// 1200 cents doubles the frequency, so +7 cents is a ratio of about 1.00405.
double cents(double c) { return std::exp2(c / 1200.0); }

} // namespace

void render_bass(Stereo& out, const NoteOn& note, double brightness) {
    const Adsr env{0.003, 0.15, 0.75, 0.025};
    // The frame count is capped at the buffer end, so a note near or past the end renders partly
    // or not at all.
    const std::size_t n = out.span_from(note.start, seconds_to_frames(env.length(note.gate)));
    const double hz = midi_to_hz(note.midi);
    Saw saw;
    Sine sub;
    Svf lp;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        const double osc = 0.6 * saw.next(hz) + 0.55 * sub.next(hz);
        // The cutoff follows pitch plus a decaying pluck. For 55 Hz with brightness 0 it is 172.5
        // Hz. Brightness adds its full value at t = 0 and about 37% of it after 70 ms.
        lp.set(1.5 * hz + 90.0 + brightness * std::exp(-t / 0.07), 1.1);
        // tanh after a 1.3x boost soft-clips the filtered, enveloped signal before the note gain
        // is applied.
        const double v = std::tanh(1.3 * lp.run(osc).low * env.at(t, note.gate)) * note.gain;
        out.add(note.start + i, v, v);
    }
}

void render_pad(Stereo& out, const NoteOn& note, std::uint64_t seed) {
    static constexpr std::array<double, 3> kDetuneL = {-9.0, 0.0, 7.0};
    static constexpr std::array<double, 3> kDetuneR = {8.0, -1.5, -7.0};
    const Adsr env{0.45, 1.0, 1.0, 1.1};
    const std::size_t n = out.span_from(note.start, seconds_to_frames(env.length(note.gate)));
    const double hz = midi_to_hz(note.midi);
    // Random start phases stop stacked unisons from beating identically.
    Pcg32 rng(seed, 71);
    std::array<Saw, 3> left{Saw(rng.unit()), Saw(rng.unit()), Saw(rng.unit())};
    std::array<Saw, 3> right{Saw(rng.unit()), Saw(rng.unit()), Saw(rng.unit())};
    std::array<double, 3> hz_l{};
    std::array<double, 3> hz_r{};
    for (std::size_t k = 0; k < 3; ++k) {
        hz_l[k] = hz * cents(kDetuneL[k]);
        hz_r[k] = hz * cents(kDetuneR[k]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Divided by 3 so the three summed saws on each side stay near the level of a single saw.
        const double e = env.at(frame_seconds(i), note.gate) * note.gain / 3.0;
        double l = 0.0;
        double r = 0.0;
        for (std::size_t k = 0; k < 3; ++k) {
            l += left[k].next(hz_l[k]);
            r += right[k].next(hz_r[k]);
        }
        out.add(note.start + i, l * e, r * e);
    }
}

void render_stab(Stereo& out, const NoteOn& note, double pan, std::uint64_t seed) {
    const Adsr env{0.002, 0.16, 0.0, 0.05};
    const std::size_t n = out.span_from(note.start, seconds_to_frames(env.length(note.gate)));
    const double hz = midi_to_hz(note.midi);
    Pcg32 rng(seed, 73);
    Saw saw(rng.unit());
    Square square(rng.unit());
    Svf lp;
    const Pan p = pan_gains(pan);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        // Saw and square sit 4 cents below and above the pitch, 8 cents apart, so they beat
        // slightly.
        const double osc = 0.6 * saw.next(hz * cents(-4.0)) + 0.4 * square.next(hz * cents(4.0));
        // The cutoff starts at 5000 Hz and falls toward 500 Hz with a 50 ms time constant, which
        // gives the pluck.
        lp.set(500.0 + 4500.0 * std::exp(-t / 0.05), 1.4);
        const double v = lp.run(osc).low * env.at(t, note.gate) * note.gain;
        out.add(note.start + i, v * p.l, v * p.r);
    }
}

void render_lead(Stereo& out, const NoteOn& note) {
    const Adsr env{0.006, 0.3, 0.75, 0.09};
    const std::size_t n = out.span_from(note.start, seconds_to_frames(env.length(note.gate)));
    const double hz = midi_to_hz(note.midi);
    Saw saw;
    Square square(0.25);
    Svf lp;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        // Vibrato fades in after the attack so short notes stay clean.
        const double depth = 18.0 * std::clamp((t - 0.18) / 0.27, 0.0, 1.0);
        // Sine vibrato at 5.3 Hz. Depth is 0 cents until 0.18 s and reaches the full 18 cents at
        // 0.45 s.
        const double f = hz * cents(depth * std::sin(2.0 * std::numbers::pi * 5.3 * t));
        const double osc = 0.55 * saw.next(f) + 0.35 * square.next(f * cents(5.0));
        // The cutoff tracks pitch with a 1600 Hz floor, plus 3500 Hz at onset that decays with a
        // 120 ms time constant.
        lp.set(2.0 * hz + 1600.0 + 3500.0 * std::exp(-t / 0.12), 1.0);
        const double v = lp.run(osc).low * env.at(t, note.gate) * note.gain;
        out.add(note.start + i, v, v);
    }
}

} // namespace musicgen
