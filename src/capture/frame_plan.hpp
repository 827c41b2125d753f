#pragma once

#include "capture/options.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel::capture {

// One frame to draw and every place it goes.
struct PlannedFrame {
    std::int64_t index = 0;
    bool in_output = false;            // a frame of OUTPUT: the video's or the directory's
    std::vector<std::string> stills{}; // --still files that show it, as given
    std::optional<double> tile{};      // the music time its contact sheet tile is labelled with

    bool operator==(const PlannedFrame&) const = default;
};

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
    std::vector<PlannedFrame> drawn; // every frame drawn, ascending, no repeats

    // frames / fps seconds in nanoseconds, rounded half away from zero.
    [[nodiscard]] std::int64_t span_ns(std::int64_t frames) const noexcept;
    [[nodiscard]] std::int64_t music_ns(std::int64_t frame) const noexcept { return from_ns + span_ns(frame); }
    // The frame on this grid nearest to music time `seconds`.
    [[nodiscard]] std::int64_t frame_at(double seconds) const noexcept;
    // One past the last frame drawn: the run stops there.
    [[nodiscard]] std::int64_t end() const noexcept { return drawn.empty() ? first : drawn.back().index + 1; }
    // Frames run without drawing on the way to the last one drawn.
    [[nodiscard]] std::size_t simulated_count() const noexcept {
        return static_cast<std::size_t>(end() - first) - drawn.size();
    }
};

// Music times of the contact sheet's tiles: one or two per section of the
// timeline.
[[nodiscard]] std::vector<double> contact_sheet_times();

// The whole frames from --from to --to, the nearest count: the length of the
// video and of its track.
[[nodiscard]] std::int64_t video_frame_count(const CaptureOptions& options) noexcept;

[[nodiscard]] FramePlan plan_frames(const CaptureOptions& options);

} // namespace orvel::capture
