#pragma once

#include <chrono>

namespace orvel::audio {

// Turns the output thread's reports of how much of a track has been heard
// into a position the main thread can read at any instant.
//
// The reports are followed as a line running with the monotonic clock, not
// report by report: a sound server's own estimate of its delay wanders by tens
// of milliseconds over seconds while the sound itself runs steadily, so the
// line moves at most a quarter of a millisecond per second towards the
// reports (more than any sound card's clock drifts from ours), and jumps only
// when the reports leave it by more than a few frames (a drop-out, a restart,
// a stall). The position runs on from the line and is steered onto
// it gently instead of jumping, so that frame-to-frame steps match the wall
// clock. It never goes backwards, never passes the track's length and runs at
// most `max_lead` past the most that any report said was heard, so it stands
// still soon after the reports stop advancing (a stalled device, the end).
class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::chrono::nanoseconds length;   // the position never passes it
        std::chrono::nanoseconds max_lead; // how far past the reports it may run
    };

    // The clock starts once the reports have agreed, within `start_agreement`,
    // on where the sound runs for `start_window` (or when a whole track has
    // been heard): a sound server's first estimates after a stream starts can
    // run tens of ms ahead, most of all on a busy machine, and a position
    // started there could only slow down to wait for the sound.
    static constexpr std::chrono::nanoseconds start_window{std::chrono::milliseconds{100}};
    static constexpr std::chrono::nanoseconds start_agreement{std::chrono::milliseconds{2}};

    explicit PlaybackClock(Settings settings) noexcept : settings_(settings) {}

    // `heard` of the track had been heard by the time `at`.
    void report(std::chrono::nanoseconds heard, Clock::time_point at) noexcept;

    // The position at `now`; never less than what an earlier call returned.
    [[nodiscard]] std::chrono::nanoseconds position(Clock::time_point now) noexcept;

private:
    [[nodiscard]] std::chrono::nanoseconds extrapolate(Clock::time_point t) const noexcept;
    // Moves the line towards a report.
    void follow(std::chrono::nanoseconds heard, Clock::time_point at) noexcept;

    Settings settings_;
    bool started_ = false; // the reports have agreed
    // Before the start: the earliest report the later ones have agreed with.
    std::chrono::nanoseconds candidate_{-1};
    Clock::time_point candidate_at_{};
    // The line: the sound had reached `line_ + (t - started_at_)` at time t.
    Clock::time_point started_at_{};
    std::chrono::nanoseconds line_{0};
    Clock::time_point settled_from_{}; // since then the line has kept close to the reports
    Clock::time_point followed_at_{};  // the latest report the line has followed
    // The position runs from `anchor_` at `anchor_at_` with `speed_`.
    std::chrono::nanoseconds anchor_{0};
    Clock::time_point anchor_at_{};
    double speed_ = 0.0;
    std::chrono::nanoseconds heard_{0}; // the most heard by any report
    std::chrono::nanoseconds shown_{0}; // the most recent position handed out
    Clock::time_point shown_at_{};      // the latest instant it was asked for
};

} // namespace orvel::audio
