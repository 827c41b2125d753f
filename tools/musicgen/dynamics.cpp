/*
 * Computes whole-track gain curves and applies the master limiter. The duck and fade curves are
 * per-frame multipliers for callers to apply, while limit_peaks works in place in three passes: a
 * look-ahead minimum of each sample's required gain, a smoothed release, and a moving average that
 * turns steps into ramps.
 */
#include "dynamics.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace musicgen {

std::vector<float> duck_curve(const std::vector<std::size_t>& kicks, std::size_t frames, double depth,
                              double recover_s) {
    std::vector<float> g(frames, 1.0f);
    constexpr double kAttack = 0.004;
    const double length = kAttack + recover_s;
    for (std::size_t k : kicks) {
        // The inner min stops onsets past the end from underflowing frames - k; such kicks get n =
        // 0.
        const std::size_t n = std::min(seconds_to_frames(length), frames - std::min(k, frames));
        for (std::size_t i = 0; i < n; ++i) {
            const double t = frame_seconds(i);
            double w = 0.0;
            if (t < kAttack) {
                w = t / kAttack;
            } else {
                // A raised cosine from 1 to 0 over recover_s; with depth 0.6 the gain reaches 0.4
                // at t = 4 ms and climbs back to 1.
                w = 0.5 * (1.0 + std::cos(std::numbers::pi * (t - kAttack) / recover_s));
            }
            // Taking the minimum lets overlapping kicks keep whichever dip is deeper.
            g[k + i] = std::min(g[k + i], static_cast<float>(1.0 - depth * w));
        }
    }
    return g;
}

std::vector<float> fade_curve(std::size_t frames, std::size_t from, std::size_t to) {
    std::vector<float> g(frames, 1.0f);
    const double span = static_cast<double>(to - from);
    for (std::size_t i = from; i < frames; ++i) {
        g[i] = i >= to ? 0.0f : static_cast<float>(1.0 - static_cast<double>(i - from) / span);
    }
    return g;
}

double limit_peaks(Stereo& audio, double ceiling) {
    const std::size_t frames = audio.frames();
    const std::size_t window = seconds_to_frames(0.002);
    std::vector<double> need(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double p = std::max(std::fabs(audio.left[i]), std::fabs(audio.right[i]));
        // For example, a peak of 1.56 under a 0.78 ceiling needs gain 0.5.
        need[i] = p > ceiling ? ceiling / p : 1.0;
    }
    // Minimum of `need` over the next `window` samples (monotonic queue).
    std::vector<double> ahead(frames);
    std::deque<std::size_t> q;
    for (std::size_t j = frames; j-- > 0;) {
        while (!q.empty() && need[q.back()] >= need[j]) q.pop_back();
        q.push_back(j);
        while (q.front() >= j + window) q.pop_front();
        ahead[j] = need[q.front()];
    }
    // Release back towards unity, never rising above what is needed.
    const double release = std::exp(-1.0 / (0.08 * kRate));
    double held = 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Gain may drop instantly but recovers only with an 80 ms time constant.
        held = std::min(ahead[i], 1.0 - (1.0 - held) * release);
        ahead[i] = held;
    }
    // Averaging the last `window` held values stays below every sample's need,
    // since each of them already looked `window` samples ahead.
    const auto w = static_cast<double>(window);
    double sum = w; // unity gain before the first sample
    double deepest = 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += ahead[i] - (i >= window ? ahead[i - window] : 1.0);
        const double g = sum / w;
        deepest = std::min(deepest, g);
        audio.left[i] = static_cast<float>(audio.left[i] * g);
        audio.right[i] = static_cast<float>(audio.right[i] * g);
    }
    // If no reduction happened, deepest stays 1 and this returns 0 dB.
    return 20.0 * std::log10(deepest);
}

double peak_of(const Stereo& audio) {
    float p = 0.0f;
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        p = std::max({p, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
    }
    return static_cast<double>(p);
}

} // namespace musicgen
