/*
 * Renders the crash and riser transition effects additively into a buffer, with noise generators
 * seeded from the start frame so the same event always sounds identical.
 */
#include "fx_sounds.hpp"

#include <cmath>

#include "envelope.hpp"
#include "filters.hpp"
#include "metal.hpp"
#include "pcg.hpp"

namespace musicgen {

void render_crash(Stereo& out, std::size_t start, double gain) {
    constexpr double kLength = 3.5;
    const std::size_t n = out.span_from(start, seconds_to_frames(kLength));
    Pcg32 rng_l(start, 53);
    Pcg32 rng_r(start, 59);
    MetalCluster metal(2.7);
    Svf hp_l(4500.0, 0.7);
    Svf hp_r(4700.0, 0.7);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        const double m = 0.3 * metal.next();
        // A fast 80 ms transient over a slower 0.9 s decay, faded to zero over the final 0.4 s.
        const double env = ramp_in(t, 0.001) * (0.3 * std::exp(-t / 0.08) + 0.7 * std::exp(-t / 0.9)) *
                           taper_out(t, kLength, 0.4) * gain;
        out.add(start + i, hp_l.run(rng_l.bipolar() + m).high * env, hp_r.run(rng_r.bipolar() + m).high * env);
    }
}

void render_riser(Stereo& out, std::size_t start, std::size_t end, double gain) {
    const std::size_t n = out.span_from(start, end - start);
    const double length = frame_seconds(end - start);
    Pcg32 rng_l(start, 61);
    Pcg32 rng_r(start, 67);
    Svf bp_l;
    Svf bp_r;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = frame_seconds(i);
        const double x = t / length;
        // Exponential sweep: 300 Hz at x = 0, about 1.55 kHz halfway, 8 kHz at the end.
        const double hz = 300.0 * std::pow(8000.0 / 300.0, x);
        bp_l.set(hz, 2.2);
        // The 3% offset on the right channel widens the sweep.
        bp_r.set(hz * 1.03, 2.2);
        const double env = x * x * taper_out(t, length, 0.02) * gain;
        out.add(start + i, bp_l.run(rng_l.bipolar()).band_unit * env, bp_r.run(rng_r.bipolar()).band_unit * env);
    }
}

} // namespace musicgen
