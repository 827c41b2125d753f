#pragma once
// Envelope shapes. Every shape starts and ends at exactly zero so parts can
// enter and leave without clicks.

#include <cmath>

namespace musicgen {

inline double ramp_in(double t, double attack) { return t >= attack ? 1.0 : (t <= 0.0 ? 0.0 : t / attack); }

// Linear taper to zero ending at `end`.
inline double taper_out(double t, double end, double fade) {
    const double left = end - t;
    if (left <= 0.0) return 0.0;
    return left >= fade ? 1.0 : left / fade;
}

// Attack, exponential decay towards sustain, release that starts from
// whatever level the gate closed at.
struct Adsr {
    double attack;
    double decay_tau;
    double sustain;
    double release;

    double held(double t) const {
        if (t < attack) return t / attack;
        return sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay_tau);
    }

    double at(double t, double gate) const {
        if (t < gate) return held(t);
        const double r = t - gate;
        if (r >= release) return 0.0;
        const double fall = 1.0 - r / release;
        return held(gate) * fall * fall;
    }

    double length(double gate) const { return gate + release; }
};

} // namespace musicgen
