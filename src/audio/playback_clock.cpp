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
// How fast the line may move towards the reports, in seconds per second: 250
// ppm covers a sound card's crystal against ours, while a sound server's
// estimate that strays 20 ms for a few seconds moves it by about 1 ms.
constexpr double follow_rate = 0.000'25;
// Just after the start the server's estimates are still settling, by a few
// ms over the first few hundred, and just after a jump the line stands where
// the sound stood at one report, maybe still stalled: the line follows the
// reports closely meanwhile, until it has kept up with them for this long.
constexpr nanoseconds settling_span{300'000'000};
constexpr double settling_follow_rate = 0.1;
constexpr nanoseconds settled_within{1'000'000};
// Reports this far off the line are a real change of the sound (a drop-out,
// a restart after a failure, a stall) rather than a wandering estimate: on a
// machine so busy that the server's client gets its timing late, the estimate
// strayed by up to 40 ms for seconds.
constexpr nanoseconds jump_threshold{80'000'000};

} // namespace

nanoseconds PlaybackClock::extrapolate(Clock::time_point t) const noexcept {
    if (!started_) return nanoseconds{0};
    const auto elapsed = std::max(nanoseconds{0}, t - anchor_at_);
    const auto run = nanoseconds{std::llround(static_cast<double>(elapsed.count()) * speed_)};
    const auto limit = std::min(heard_ + settings_.max_lead, settings_.length);
    return std::min(anchor_ + run, limit);
}

void PlaybackClock::follow(nanoseconds heard, Clock::time_point at) noexcept {
    const auto since_start = at - started_at_;
    const auto deviation = heard - since_start - line_;
    if (std::chrono::abs(deviation) > jump_threshold) {
        line_ += deviation;
        settled_from_ = at;
    } else {
        const bool settling = at - settled_from_ < settling_span;
        const auto since_last = std::max(nanoseconds{0}, at - followed_at_);
        const double rate = settling ? settling_follow_rate : follow_rate;
        const auto room = nanoseconds{std::llround(static_cast<double>(since_last.count()) * rate)};
        line_ += std::clamp(deviation, -room, room);
        // Settling lasts until the line has kept close to the reports for a while.
        if (settling && std::chrono::abs(deviation) > settled_within) settled_from_ = at;
    }
    followed_at_ = std::max(followed_at_, at);
}

void PlaybackClock::report(nanoseconds heard, Clock::time_point at) noexcept {
    heard = std::clamp(heard, nanoseconds{0}, settings_.length);
    if (!started_) {
        if (heard == nanoseconds{0}) return;
        // Where the sound would have been at the candidate's instant, had it
        // run on steadily since.
        const auto agreed = heard - (at - candidate_at_) - candidate_;
        const bool agrees = candidate_ >= nanoseconds{0} && std::chrono::abs(agreed) <= start_agreement;
        if (!agrees) {
            candidate_ = heard;
            candidate_at_ = at;
        }
        if (heard < settings_.length && !(agrees && at - candidate_at_ >= start_window)) return;
        // The clock starts where the sound is.
        started_ = true;
        started_at_ = at;
        settled_from_ = at;
        followed_at_ = at;
        line_ = heard;
        heard_ = heard;
        anchor_ = heard;
        anchor_at_ = at;
        speed_ = 1.0;
        return;
    }
    heard_ = std::max(heard_, heard);
    follow(heard, at);
    const auto target = std::clamp(line_ + (at - started_at_), nanoseconds{0}, settings_.length);
    // A report can land after the position was read at a later instant (the
    // output thread measured, then waited for the lock or the processor). The
    // position is then steered from where it stood at the report's own
    // instant: starting from the later reading would push it ahead by the
    // wait. Readings stay monotonic all the same, as each is at least the last.
    const auto from = extrapolate(at);
    const auto shown = at < shown_at_ ? from : std::max(shown_, from);
    const auto error = target - shown;
    anchor_at_ = at;
    if (error > snap_threshold) {
        anchor_ = target;
        speed_ = 1.0;
    } else {
        anchor_ = shown;
        const double slew = static_cast<double>(error.count()) / settle_ns;
        speed_ = 1.0 + std::clamp(slew, -max_slew, max_slew);
    }
}

nanoseconds PlaybackClock::position(Clock::time_point now) noexcept {
    shown_ = std::max(shown_, extrapolate(now));
    shown_at_ = std::max(shown_at_, now);
    return shown_;
}

} // namespace orvel::audio
