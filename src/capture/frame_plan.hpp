#pragma once

#include "capture/options.hpp"
#include "main/frame_grid.hpp"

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

// The frames of a capture on the grid of --from and --fps: frame k shows
// music time from + k / fps; frames before the first one asked for are run
// without drawing, from the first k whose time is not negative.
struct FramePlan {
    main::FrameGrid grid;
    std::int64_t first = 0;          // first frame simulated
    std::int64_t video_frames = 0;   // frames 0 .. video_frames - 1 go to OUTPUT
    std::vector<PlannedFrame> drawn; // every frame drawn, ascending, no repeats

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
