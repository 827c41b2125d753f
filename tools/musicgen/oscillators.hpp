/*
 * Provides phase-accumulating oscillators that are advanced one sample at a time by a frequency in
 * Hz. Phase wraps into [0, 1) after each advance; Saw and Square subtract a polynomial correction
 * near each discontinuity to reduce aliasing, while Sine reads the phase directly.
 */
#pragma once
// Band-limited (PolyBLEP) saw and square; phase kept in double so long
// notes stay in tune.

#include <cmath>
#include <numbers>

#include "timing.hpp"

namespace musicgen {

inline double poly_blep(double t, double dt) {
    // Within one step after a jump the correction runs from -1 up to 0, and within one step before
    // it, from 0 up to 1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class Phase {
public:
    explicit Phase(double start = 0.0) : phase_(start) {}
    double value() const { return phase_; }
    void advance(double dt) {
        phase_ += dt;
        phase_ -= std::floor(phase_);
    }

private:
    double phase_;
};

class Saw {
public:
    explicit Saw(double start_phase = 0.0) : phase_(start_phase) {}
    double next(double hz) {
        const double dt = hz / kRate;
        const double p = phase_.value();
        const double v = 2.0 * p - 1.0 - poly_blep(p, dt);
        phase_.advance(dt);
        return v;
    }

private:
    Phase phase_;
};

class Square {
public:
    explicit Square(double start_phase = 0.0) : phase_(start_phase) {}
    double next(double hz) {
        const double dt = hz / kRate;
        const double p = phase_.value();
        double v = p < 0.5 ? 1.0 : -1.0;
        v += poly_blep(p, dt);
        // The falling edge at phase 0.5 gets its own correction, computed on the phase shifted by
        // half a cycle.
        double q = p + 0.5;
        q -= std::floor(q);
        v -= poly_blep(q, dt);
        phase_.advance(dt);
        return v;
    }

private:
    Phase phase_;
};

class Sine {
public:
    explicit Sine(double start_phase = 0.0) : phase_(start_phase) {}
    double next(double hz) {
        const double v = std::sin(2.0 * std::numbers::pi * phase_.value());
        phase_.advance(hz / kRate);
        return v;
    }

private:
    Phase phase_;
};

} // namespace musicgen
