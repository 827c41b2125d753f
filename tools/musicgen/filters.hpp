#pragma once
// Trapezoidal state-variable filter (stable under per-sample cutoff
// modulation) and a one-pole smoother.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "timing.hpp"

namespace musicgen {

struct SvfOut {
    double low;
    double band; // peaks at Q at the centre frequency
    double high;
    double band_unit; // band-pass scaled to unity gain at the centre
};

class Svf {
public:
    Svf() { set(1000.0, 0.707); }
    Svf(double hz, double q) { set(hz, q); }

    void set(double hz, double q) {
        const double fc = std::clamp(hz, 10.0, 0.45 * kRate);
        const double g = std::tan(std::numbers::pi * fc / kRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    SvfOut run(double v0) {
        const double v3 = v0 - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, v0 - k_ * v1 - v2, k_ * v1};
    }

private:
    double k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

class OnePole {
public:
    explicit OnePole(double hz) : a_(std::exp(-2.0 * std::numbers::pi * hz / kRate)) {}
    double low(double x) {
        z_ = x + a_ * (z_ - x);
        return z_;
    }
    double high(double x) { return x - low(x); }

private:
    double a_;
    double z_ = 0.0;
};

} // namespace musicgen
