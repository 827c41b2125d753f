/*
 * Synthesizes one-shot drum hits, each added into the buffer over the length that out.span_from
 * returns. Every voice seeds its noise from the start frame with its own stream, so a hit at a
 * given frame sounds the same whatever the render order. Each envelope opens with ramp_in and
 * closes with taper_out, reaching zero at the voice's length.
 */
#include "drums.hpp"

#include <cmath>
#include <numbers>

#include "envelope.hpp"
#include "filters.hpp"
#include "metal.hpp"
#include "oscillators.hpp"
#include "pcg.hpp"

namespace musicgen {

void render_kick(Stereo& out, std::size_t start, double gain) {
    // Shorter than a beat at 128 BPM, so consecutive kicks never overlap.
    constexpr double kLength = 0.40;
    const std::size_t n = out.span_from(start, seconds_to_frames(kLength));
    Pcg32 rng(start, 11);
    Svf click_filter(3500.0, 0.8);
    double phase = 0.0;
    const double drive = std::tanh(1.6);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        // Pitch sweeps from 150 Hz at the onset down towards 45 Hz with a 30 ms time constant; at
        // t = 0.03 s it is about 45 + 105 × 0.37 ≈ 84 Hz.
        const double hz = 45.0 + 105.0 * std::exp(-t / 0.03);
        const double body = std::sin(2.0 * std::numbers::pi * phase);
        phase += hz / kRate;
        const double amp =
            ramp_in(t, 0.0005) * (t < 0.045 ? 1.0 : std::exp(-(t - 0.045) / 0.10)) * taper_out(t, kLength, 0.03);
        const double click = click_filter.run(rng.bipolar()).band * ramp_in(t, 0.0003) * std::exp(-t / 0.003);
        // Dividing by tanh(1.6) brings a full-scale body back to ±1 after saturation, so the soft
        // clip does not lower the peak.
        const double v = std::tanh(1.6 * body * amp) / drive + 0.5 * click;
        out.add(start + i, v * gain, v * gain);
    }
}

void render_hat(Stereo& out, std::size_t start, const HatHit& hit) {
    // Seven decay time constants leave the exponential near e^-7 ≈ 0.0009, so stopping there is
    // inaudible; decay 0.045 gives 0.315 s.
    const double length = hit.decay * 7.0;
    const std::size_t n = out.span_from(start, seconds_to_frames(length));
    Pcg32 rng(start, 23);
    MetalCluster metal(1.6);
    Svf hp1(7000.0, 0.7);
    Svf hp2(8500.0, 0.9);
    const Pan pan = pan_gains(hit.pan);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        const double src = 0.75 * rng.bipolar() + 0.35 * metal.next();
        // Two cascaded high-passes keep only the content above roughly 7 to 8.5 kHz.
        const double v = hp2.run(hp1.run(src).high).high;
        const double env = ramp_in(t, 0.0003) * std::exp(-t / hit.decay) * taper_out(t, length, 0.004);
        const double s = v * env * hit.gain;
        out.add(start + i, s * pan.l, s * pan.r);
    }
}

void render_clap(Stereo& out, std::size_t start, double gain) {
    constexpr double kLength = 0.5;
    constexpr double kBursts[] = {0.0, 0.0095, 0.0205, 0.031};
    const std::size_t n = out.span_from(start, seconds_to_frames(kLength));
    // Separate noise per side makes the clap wide without a phase trick.
    Pcg32 rng_l(start, 31);
    Pcg32 rng_r(start, 37);
    Svf bp_l(1150.0, 1.6);
    Svf bp_r(1250.0, 1.6);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        double env = 0.0;
        for (double b : kBursts) {
            // Each burst restarts a 3.5 ms spike, giving four quick hits about 10 ms apart.
            if (t >= b) env += ramp_in(t - b, 0.0004) * std::exp(-(t - b) / 0.0035);
        }
        const double last = kBursts[3];
        // A longer 120 ms tail from the last burst forms the body of the clap.
        if (t >= last) env += 0.6 * ramp_in(t - last, 0.0004) * std::exp(-(t - last) / 0.12);
        env *= taper_out(t, kLength, 0.02);
        const double l = bp_l.run(rng_l.bipolar()).band_unit * env * gain;
        const double r = bp_r.run(rng_r.bipolar()).band_unit * env * gain;
        out.add(start + i, l, r);
    }
}

void render_stick(Stereo& out, std::size_t start, double gain) {
    constexpr double kLength = 0.12;
    const std::size_t n = out.span_from(start, seconds_to_frames(kLength));
    Pcg32 rng(start, 41);
    Svf bp(2600.0, 1.5);
    Sine tone;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        const double body = tone.next(1750.0) * std::exp(-t / 0.018);
        const double noise = bp.run(rng.bipolar()).band_unit * std::exp(-t / 0.008);
        const double v = (0.6 * body + 0.8 * noise) * ramp_in(t, 0.0004) * taper_out(t, kLength, 0.01) * gain;
        out.add(start + i, v, v);
    }
}

} // namespace musicgen
