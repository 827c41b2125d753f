#include "audio/playback_clock.hpp"

#include <algorithm>
#include <cmath>

namespace orvel::audio {

namespace {

using std::chrono::nanoseconds;

// Small errors are corrected by running slightly fast or slow, by 1 % per
// 2 ms of error and at most 5 %: a 1 ms error bends one 16.7 ms frame step by
// under 0.1 ms, and the position settles within a few hundred ms.
constexpr double settle_ns = 200'000'000.0;
constexpr double max_slew = 0.05;
// Further behind than this (a late report, a hiccup of the output thread) the
// position catches up at once: slewing would take seconds.
constexpr nanoseconds snap_threshold{30'000'000};

} // namespace

nanoseconds PlaybackClock::extrapolate(Clock::time_point t) const noexcept {
    if (!started_) return nanoseconds{0};
    const auto elapsed = std::max(nanoseconds{0}, t - anchor_at_);
    const auto run = nanoseconds{std::llround(static_cast<double>(elapsed.count()) * speed_)};
    const auto limit = std::min(heard_ + settings_.max_lead, settings_.length);
    return std::min(anchor_ + run, limit);
}

void PlaybackClock::report(nanoseconds heard, Clock::time_point at) noexcept {
    heard = std::clamp(heard, nanoseconds{0}, settings_.length);
    if (!started_) {
        if (heard == nanoseconds{0}) return;
        // The first audio heard starts the clock where it is.
        started_ = true;
        heard_ = heard;
        anchor_ = heard;
        anchor_at_ = at;
        speed_ = 1.0;
        return;
    }
    heard_ = std::max(heard_, heard);
    const auto shown = std::max(shown_, extrapolate(at));
    const auto error = heard - shown;
    anchor_at_ = at;
    if (error > snap_threshold) {
        anchor_ = heard;
        speed_ = 1.0;
    } else {
        anchor_ = shown;
        const double slew = static_cast<double>(error.count()) / settle_ns;
        speed_ = 1.0 + std::clamp(slew, -max_slew, max_slew);
    }
}

nanoseconds PlaybackClock::position(Clock::time_point now) noexcept {
    shown_ = std::max(shown_, extrapolate(now));
    return shown_;
}

} // namespace orvel::audio
