#include "capture/frame_plan.hpp"

#include "main/sections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace orvel::capture {

std::int64_t FramePlan::span_ns(std::int64_t frames) const noexcept {
    constexpr std::int64_t second = 1'000'000'000;
    const std::int64_t scaled = frames * second;
    const std::int64_t rate = fps;
    std::int64_t whole = scaled / rate;
    const std::int64_t rest = scaled % rate;
    if (2 * (rest < 0 ? -rest : rest) >= rate) whole += scaled < 0 ? -1 : 1;
    return whole;
}

std::int64_t FramePlan::frame_at(double seconds) const noexcept {
    const double from = static_cast<double>(from_ns) * 1e-9;
    return std::max<std::int64_t>(first, std::llround((seconds - from) * static_cast<double>(fps)));
}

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
    static_assert(std::ranges::all_of(tiles, [](const auto& tile) {
        const main::Section& in = main::section(tile.first);
        return tile.second >= in.from_seconds() && tile.second < in.to_seconds();
    }));
    static_assert(std::ranges::all_of(main::sections, [](const main::Section& section) {
        return std::ranges::any_of(tiles, [&](const auto& tile) { return tile.first == section.id; });
    }));
    std::vector<double> times;
    for (const auto& [section, seconds] : tiles) times.push_back(seconds);
    return times;
}

std::int64_t video_frame_count(const CaptureOptions& options) noexcept {
    return std::llround((options.to - options.from) * options.fps);
}

FramePlan plan_frames(const CaptureOptions& options) {
    FramePlan plan;
    plan.from_ns = std::llround(options.from * 1e9);
    plan.fps = options.fps;
    // The earliest frame at or after music time 0.
    plan.first = -(plan.from_ns * plan.fps / 1'000'000'000);
    std::map<std::int64_t, PlannedFrame> drawn;
    const auto frame = [&](std::int64_t index) -> PlannedFrame& {
        PlannedFrame& planned = drawn[index];
        planned.index = index;
        return planned;
    };
    if (options.output) {
        plan.video_frames = video_frame_count(options);
        for (std::int64_t k = 0; k < plan.video_frames; ++k) frame(k).in_output = true;
    }
    for (const Still& still : options.stills) frame(plan.frame_at(still.seconds)).stills.push_back(still.path);
    if (options.contact_sheet) {
        for (const double t : contact_sheet_times()) frame(plan.frame_at(t)).tile = t;
    }
    for (auto& [index, planned] : drawn) plan.drawn.push_back(std::move(planned));
    return plan;
}

} // namespace orvel::capture
