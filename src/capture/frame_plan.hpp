#pragma once

#include "capture/options.hpp"
#include "main/frame_grid.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::capture {

enum class DestinationKind { video, png_frames, still, contact_sheet, trace };

// One place the frames go, as the command line names it.
struct PlannedDestination {
    DestinationKind kind = DestinationKind::still;
    std::string path;

    bool operator==(const PlannedDestination&) const = default;
};

// One frame to draw and every destination that takes it.
struct PlannedFrame {
    std::int64_t index = 0;
    std::vector<std::size_t> destinations{}; // into FramePlan::destinations, ascending

    bool operator==(const PlannedFrame&) const = default;
};

// The frames of a capture on the grid of --from and --fps: frame k shows
// music time from + k / fps; frames before the first one asked for are run
// without drawing, from the first k whose time is not negative.
struct FramePlan {
    main::FrameGrid grid;
    std::int64_t first = 0;        // first frame simulated
    std::int64_t video_frames = 0; // frames 0 .. video_frames - 1 go to OUTPUT
    // OUTPUT, each --still as given, the contact sheet, the trace: the order
    // they are checked, prepared, fed, finished and named in.
    std::vector<PlannedDestination> destinations;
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

// Every drawn frame numbered from 0 (the frames simulated on the way are not)
// goes to the trace as well.
[[nodiscard]] FramePlan plan_frames(const CaptureOptions& options);

} // namespace orvel::capture
