#pragma once

#include <chrono>

namespace orvel::audio {

// Turns the output thread's reports of how much of a track has been heard
// into a position the main thread can read at any instant. Between reports
// the position runs on with the monotonic clock; a new report steers it gently
// instead of jumping, so that frame-to-frame steps match the wall clock. The
// position never goes backwards, never passes the track's length and runs at
// most `max_lead` past the most that any report said was heard, so it stands
// still soon after the reports stop advancing (a stalled device, the end).
class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::chrono::nanoseconds length;   // the position never passes it
        std::chrono::nanoseconds max_lead; // how far past the reports it may run
    };

    explicit PlaybackClock(Settings settings) noexcept : settings_(settings) {}

    // `heard` of the track had been heard by the time `at`.
    void report(std::chrono::nanoseconds heard, Clock::time_point at) noexcept;

    // The position at `now`; never less than what an earlier call returned.
    [[nodiscard]] std::chrono::nanoseconds position(Clock::time_point now) noexcept;

private:
    [[nodiscard]] std::chrono::nanoseconds extrapolate(Clock::time_point t) const noexcept;

    Settings settings_;
    bool started_ = false; // some audio has been heard
    // The position runs from `anchor_` at `anchor_at_` with `speed_`.
    std::chrono::nanoseconds anchor_{0};
    Clock::time_point anchor_at_{};
    double speed_ = 0.0;
    std::chrono::nanoseconds heard_{0}; // the most heard by any report
    std::chrono::nanoseconds shown_{0}; // the most recent position handed out
};

} // namespace orvel::audio
