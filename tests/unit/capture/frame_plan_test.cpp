/*
 * Tests plan_frames, which turns CaptureOptions into a FramePlan: the index where simulation
 * starts, counted from frame 0 at --from, the video's frame count, the destinations in order
 * (video or PNG frames, then stills as given, then the contact sheet or trace), and the frames to
 * draw in index order, each with the positions of the destinations it feeds.
 */
#include "capture/frame_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::capture::CaptureOptions;
using orvel::capture::DestinationKind;
using orvel::capture::FramePlan;
using orvel::capture::PlannedDestination;
using orvel::capture::PlannedFrame;
using orvel::capture::Still;

// Builds an expected PlannedFrame from a frame index and the positions of its destinations in
// plan.destinations.
PlannedFrame to(std::int64_t index, std::vector<std::size_t> destinations) { return {index, std::move(destinations)}; }

TEST(CaptureFramePlan, EachFrameCarriesItsDestinations) {
    const struct {
        const char* name;
        CaptureOptions options;
        std::int64_t first;
        std::int64_t video_frames;
        std::vector<PlannedDestination> destinations;
        std::vector<PlannedFrame> drawn;
        // Frames simulated but not drawn: every index from first to the last drawn, minus the
        // drawn ones; for the still before the video, -10 through 0 is 11 frames, less the two
        // drawn, gives 9.
        std::size_t simulated;
    } cases[] = {
        {"a video from the start",
         {.fps = 10, .from = 0.0, .to = 0.3, .output = "v.mp4"},
         0,
         3,
         {{DestinationKind::video, "v.mp4"}},
         {to(0, {0}), to(1, {0}), to(2, {0})},
         0},
        {"a video later on: the frames before it only simulated",
         {.fps = 10, .from = 2.0, .to = 2.2, .output = "frames//"},
         -20,
         2,
         {{DestinationKind::png_frames, "frames"}},
         {to(0, {0}), to(1, {0})},
         20},
        {"stills alone, on the grid from 0",
         {.fps = 10, .stills = {Still{1.0, "b.png"}, Still{0.5, "a.png"}}},
         0,
         0,
         {{DestinationKind::still, "b.png"}, {DestinationKind::still, "a.png"}},
         {to(5, {1}), to(10, {0})},
         9},
        {"two stills of one frame, in the order given",
         {.fps = 10, .stills = {Still{0.5, "a.png"}, Still{0.52, "b.png"}}},
         0,
         0,
         {{DestinationKind::still, "a.png"}, {DestinationKind::still, "b.png"}},
         {to(5, {0, 1})},
         5},
        {"a still inside the video is one of its frames",
         {.fps = 10, .from = 1.0, .to = 1.2, .stills = {Still{1.1, "s.png"}}, .output = "v.mp4"},
         -10,
         2,
         {{DestinationKind::video, "v.mp4"}, {DestinationKind::still, "s.png"}},
         {to(0, {0}), to(1, {0, 1})},
         10},
        {"a still before the video, counted back from --from",
         {.fps = 10, .from = 1.0, .to = 1.1, .stills = {Still{0.5, "s.png"}}, .output = "v.mp4"},
         -10,
         1,
         {{DestinationKind::video, "v.mp4"}, {DestinationKind::still, "s.png"}},
         {to(-5, {1}), to(0, {0})},
         9},
        {"the trace marks every drawn frame from 0 on, after the others",
         {.fps = 10, .from = 1.0, .to = 1.2, .stills = {Still{0.5, "s.png"}}, .trace = "t.json", .output = "f"},
         -10,
         2,
         {{DestinationKind::png_frames, "f"}, {DestinationKind::still, "s.png"}, {DestinationKind::trace, "t.json"}},
         {to(-5, {1}), to(0, {0, 2}), to(1, {0, 2})},
         9},
    };
    for (const auto& c : cases) {
        // Each field of the plan is compared on its own, so a failure names which part of the plan
        // went wrong.
        const FramePlan plan = orvel::capture::plan_frames(c.options);
        EXPECT_EQ(plan.first, c.first) << c.name;
        EXPECT_EQ(plan.video_frames, c.video_frames) << c.name;
        EXPECT_EQ(plan.destinations, c.destinations) << c.name;
        EXPECT_EQ(plan.drawn, c.drawn) << c.name;
        EXPECT_EQ(plan.simulated_count(), c.simulated) << c.name;
    }
}

TEST(CaptureFramePlan, TheContactSheetTakesAFrameAtEachTileTime) {
    const FramePlan plan = orvel::capture::plan_frames({.fps = 2, .contact_sheet = "sheet.png"});
    const std::vector<double> times = orvel::capture::contact_sheet_times();
    ASSERT_EQ(plan.destinations, (std::vector<PlannedDestination>{{DestinationKind::contact_sheet, "sheet.png"}}));
    ASSERT_EQ(plan.drawn.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Each contact sheet time maps to the grid frame frame_at gives, and that frame feeds
        // destination 0, the sheet.
        EXPECT_EQ(plan.drawn[i], to(plan.grid.frame_at(times[i]), {0})) << times[i];
    }
}

TEST(CaptureFramePlan, TheVideosFramesAreTheNearestWholeCount) {
    const struct {
        const char* name;
        CaptureOptions options;
        // The count is the span times the rate, rounded to the nearest whole: 10.01 s at 30 fps is
        // 300.3, giving 300; 1.03 s at 24 fps is 24.72, giving 25; 0.005 s at 60 fps is 0.3,
        // giving 0; the default run is 105 s at 60 fps, 6300.
        std::int64_t frames;
    } cases[] = {
        {"the whole run", {}, 6300},
        {"a fraction of a frame left out", {.fps = 30, .from = 0.0, .to = 10.01}, 300},
        {"rounded up to the nearer frame", {.fps = 24, .from = 1.0, .to = 2.03}, 25},
        {"less than half a frame", {.fps = 60, .from = 10.0, .to = 10.005}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvel::capture::video_frame_count(c.options), c.frames) << c.name;
        // plan_frames must agree with video_frame_count once there is an output to write the video
        // to.
        CaptureOptions with_output = c.options;
        with_output.output = "v.mp4";
        EXPECT_EQ(orvel::capture::plan_frames(with_output).video_frames, c.frames) << c.name;
    }
}

} // namespace
