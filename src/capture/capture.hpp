#pragma once

#include "capture/options.hpp"

#include <cstdint>
#include <vector>

// The demo rendered frame-exact, offline: the same set-up, timeline and
// renderer as the live program, driven by a synthetic clock instead of the
// music player, so every frame is the one the demo would show at its music
// time, however long it takes to draw.
namespace orvel::capture {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Frame k of a capture shows music time from + k / fps; frames before the
// first one asked for are run without drawing, from the first k whose time
// is not negative. Times are whole nanoseconds from integer arithmetic, so
// two captures whose grids pass through the same instants (the same fps,
// --from values a whole number of frames apart) see exactly the same frames.
struct FramePlan {
    std::int64_t from_ns = 0;
    std::uint32_t fps = 60;
    std::int64_t first = 0;          // first frame simulated
    std::int64_t video_frames = 0;   // frames 0 .. video_frames - 1 go to OUTPUT
    std::vector<std::int64_t> drawn; // every frame drawn, ascending, no repeats

    // frames / fps seconds in nanoseconds, rounded half away from zero.
    [[nodiscard]] std::int64_t span_ns(std::int64_t frames) const noexcept;
    [[nodiscard]] std::int64_t music_ns(std::int64_t frame) const noexcept { return from_ns + span_ns(frame); }
    // The frame on this grid nearest to music time `seconds`.
    [[nodiscard]] std::int64_t frame_at(double seconds) const noexcept;
};

// Music times of the contact sheet's tiles: one or two per section of the
// timeline.
[[nodiscard]] std::vector<double> contact_sheet_times();

[[nodiscard]] FramePlan plan_frames(const CaptureOptions& options);

// Runs a whole capture; reports on standard error and returns the exit
// status. Ctrl-C, a kill or a closed terminal noted meanwhile (see
// main::run_process, which notes them from before the first scratch file
// exists) end it early: it keeps nothing and returns, and the process wrapper
// then lets the signal end the process.
[[nodiscard]] int run_capture(const CaptureOptions& options);

} // namespace orvel::capture
