/*
 * Provides the whole-track stereo float buffer that parts render into and mix together, plus
 * equal-power pan gains. Both channels get the same size at construction, and every loop runs over
 * left's size. Buffers passed to mix_in or apply therefore need at least as many frames as this
 * one.
 */
#pragma once
// Stereo float buffer spanning the whole track; parts render into these.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "timing.hpp"

namespace musicgen {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    // Defaults to the full track length, so buffers built without arguments line up frame for
    // frame.
    explicit Stereo(std::size_t frames = kTotalSamples) : left(frames, 0.0f), right(frames, 0.0f) {}

    std::size_t frames() const { return left.size(); }

    void add(std::size_t i, double l, double r) {
        left[i] += static_cast<float>(l);
        right[i] += static_cast<float>(r);
    }

    void mix_in(const Stereo& other, double gain) {
        const auto g = static_cast<float>(gain);
        for (std::size_t i = 0; i < frames(); ++i) {
            left[i] += g * other.left[i];
            right[i] += g * other.right[i];
        }
    }

    void scale(double gain) {
        const auto g = static_cast<float>(gain);
        for (std::size_t i = 0; i < frames(); ++i) {
            left[i] *= g;
            right[i] *= g;
        }
    }

    void apply(const std::vector<float>& gain) {
        for (std::size_t i = 0; i < frames(); ++i) {
            left[i] *= gain[i];
            right[i] *= gain[i];
        }
    }

    // Frames available from `start`, capped at `wanted`.
    std::size_t span_from(std::size_t start, std::size_t wanted) const {
        // With 100 frames, span_from(90, 50) is 10, and any start of 100 or more gives 0.
        return start >= frames() ? 0 : std::min(wanted, frames() - start);
    }
};

// Equal-power pan, -1 = left, +1 = right.
struct Pan {
    double l;
    double r;
};

inline Pan pan_gains(double pan) {
    // Maps pan -1..1 onto 0..π/2. At centre, cos and sin are both about 0.707, and l² + r² stays
    // 1.
    const double a = (pan + 1.0) * std::numbers::pi / 4.0;
    return {std::cos(a), std::sin(a)};
}

} // namespace musicgen
