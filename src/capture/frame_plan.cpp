/*
 * Builds the capture's frame plan from the options, and lists the contact sheet's tile times.
 * plan_frames adds destinations in a fixed order (OUTPUT, each still, the contact sheet, the
 * trace) and records, in a map keyed by frame index, which destinations take each frame. Because
 * each destination's frames are taken right after it is added, every frame's destination list
 * comes out ascending. Reading the map in key order then yields the drawn frames ascending and
 * without repeats.
 */
#include "capture/frame_plan.hpp"

#include "main/sections.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace orvel::capture {

std::vector<double> contact_sheet_times() {
    using main::SectionId;
    // At least one tile a section, two in the long ones, each inside its own.
    static constexpr std::array<std::pair<SectionId, double>, 8> tiles{{{SectionId::two_flamingos, 5.0},
                                                                        {SectionId::two_flamingos, 14.0},
                                                                        {SectionId::row, 24.0},
                                                                        {SectionId::rings, 40.0},
                                                                        {SectionId::jumps, 66.0},
                                                                        {SectionId::jumps, 80.0},
                                                                        {SectionId::lone_flamingo, 93.0},
                                                                        {SectionId::fade, 98.0}}};
    // Checked at compile time: each tile's time falls in [from, to) of the section it names.
    static_assert(std::ranges::all_of(tiles, [](const auto& tile) {
        const main::Section& in = main::section(tile.first);
        return tile.second >= in.from_seconds() && tile.second < in.to_seconds();
    }));
    // A section that no tile names fails the build.
    static_assert(std::ranges::all_of(main::sections, [](const main::Section& section) {
        return std::ranges::any_of(tiles, [&](const auto& tile) { return tile.first == section.id; });
    }));
    std::vector<double> times;
    for (const auto& [section, seconds] : tiles) times.push_back(seconds);
    return times;
}

// A grid starting at 0 makes the count depend only on the span to − from, not on where it begins.
std::int64_t video_frame_count(const CaptureOptions& options) noexcept {
    return main::FrameGrid{0, options.fps}.frames_in(options.to - options.from);
}

FramePlan plan_frames(const CaptureOptions& options) {
    FramePlan plan;
    plan.grid = main::FrameGrid::starting_at(options.from, options.fps);
    // The run starts simulating here, which may be well before the first frame drawn.
    plan.first = plan.grid.first_at_music_start();
    std::map<std::int64_t, PlannedFrame> drawn;
    // Returns the new destination's index, which is what PlannedFrame::destinations holds.
    const auto add = [&](DestinationKind kind, std::string path) {
        plan.destinations.push_back({kind, std::move(path)});
        return plan.destinations.size() - 1;
    };
    const auto take = [&](std::int64_t index, std::size_t destination) {
        // operator[] creates the frame's entry the first time any destination takes it.
        PlannedFrame& planned = drawn[index];
        planned.index = index;
        // Tiles that round to one frame show it once.
        if (planned.destinations.empty() || planned.destinations.back() != destination) {
            planned.destinations.push_back(destination);
        }
    };
    if (options.output) {
        // "frames/" names the directory "frames": without the slash its
        // scratch twin lands beside it, not inside it.
        std::string output = *options.output;
        while (output.size() > 1 && output.back() == '/') output.pop_back();
        // Anything output_kind does not call a video becomes a PNG directory.
        const DestinationKind kind =
            output_kind(output) == OutputKind::Video ? DestinationKind::video : DestinationKind::png_frames;
        const std::size_t to = add(kind, std::move(output));
        plan.video_frames = video_frame_count(options);
        for (std::int64_t k = 0; k < plan.video_frames; ++k) take(k, to);
    }
    // Each still gets a destination of its own, so two stills of one frame both receive it.
    for (const Still& still : options.stills)
        take(plan.grid.frame_at(still.seconds), add(DestinationKind::still, still.path));
    if (options.contact_sheet) {
        const std::size_t to = add(DestinationKind::contact_sheet, *options.contact_sheet);
        for (const double t : contact_sheet_times()) take(plan.grid.frame_at(t), to);
    }
    if (options.trace) {
        // Added last, so appending its index keeps every list ascending; frames with negative
        // indices go to the other destinations but not to the trace.
        const std::size_t to = add(DestinationKind::trace, *options.trace);
        for (auto& [index, planned] : drawn)
            if (index >= 0) planned.destinations.push_back(to);
    }
    // The map iterates in ascending index order.
    for (auto& [index, planned] : drawn) plan.drawn.push_back(std::move(planned));
    return plan;
}

} // namespace orvel::capture
