#include "capture/frame_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvel::capture::CaptureOptions;
using orvel::capture::FramePlan;
using orvel::capture::PlannedFrame;
using orvel::capture::Still;

PlannedFrame video(std::int64_t index) { return {.index = index, .in_output = true}; }

TEST(CaptureFramePlan, EachFrameCarriesItsDestinations) {
    const struct {
        const char* name;
        CaptureOptions options;
        std::int64_t first;
        std::int64_t video_frames;
        std::vector<PlannedFrame> drawn;
        std::size_t simulated;
    } cases[] = {
        {"a video from the start",
         {.fps = 10, .from = 0.0, .to = 0.3, .output = "v.mp4"},
         0,
         3,
         {video(0), video(1), video(2)},
         0},
        {"a video later on: the frames before it only simulated",
         {.fps = 10, .from = 2.0, .to = 2.2, .output = "frames"},
         -20,
         2,
         {video(0), video(1)},
         20},
        {"stills alone, on the grid from 0",
         {.fps = 10, .stills = {Still{1.0, "b.png"}, Still{0.5, "a.png"}}},
         0,
         0,
         {{.index = 5, .stills = {"a.png"}}, {.index = 10, .stills = {"b.png"}}},
         9},
        {"two stills of one frame, in the order given",
         {.fps = 10, .stills = {Still{0.5, "a.png"}, Still{0.52, "b.png"}}},
         0,
         0,
         {{.index = 5, .stills = {"a.png", "b.png"}}},
         5},
        {"a still inside the video is one of its frames",
         {.fps = 10, .from = 1.0, .to = 1.2, .stills = {Still{1.1, "s.png"}}, .output = "v.mp4"},
         -10,
         2,
         {video(0), {.index = 1, .in_output = true, .stills = {"s.png"}}},
         10},
        {"a still before the video, counted back from --from",
         {.fps = 10, .from = 1.0, .to = 1.1, .stills = {Still{0.5, "s.png"}}, .output = "v.mp4"},
         -10,
         1,
         {{.index = -5, .stills = {"s.png"}}, video(0)},
         9},
    };
    for (const auto& c : cases) {
        const FramePlan plan = orvel::capture::plan_frames(c.options);
        EXPECT_EQ(plan.first, c.first) << c.name;
        EXPECT_EQ(plan.video_frames, c.video_frames) << c.name;
        EXPECT_EQ(plan.drawn, c.drawn) << c.name;
        EXPECT_EQ(plan.simulated_count(), c.simulated) << c.name;
    }
}

TEST(CaptureFramePlan, TheContactSheetsTilesAreLabelledWithTheirTimes) {
    const FramePlan plan = orvel::capture::plan_frames({.fps = 2, .contact_sheet = "sheet.png"});
    const std::vector<double> times = orvel::capture::contact_sheet_times();
    ASSERT_EQ(plan.drawn.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(plan.drawn[i].index, plan.grid.frame_at(times[i])) << times[i];
        EXPECT_EQ(plan.drawn[i].tile, std::optional<double>(times[i]));
        EXPECT_FALSE(plan.drawn[i].in_output);
    }
}

TEST(CaptureFramePlan, TheVideosFramesAreTheNearestWholeCount) {
    const struct {
        const char* name;
        CaptureOptions options;
        std::int64_t frames;
    } cases[] = {
        {"the whole run", {}, 6300},
        {"a fraction of a frame left out", {.fps = 30, .from = 0.0, .to = 10.01}, 300},
        {"rounded up to the nearer frame", {.fps = 24, .from = 1.0, .to = 2.03}, 25},
        {"less than half a frame", {.fps = 60, .from = 10.0, .to = 10.005}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvel::capture::video_frame_count(c.options), c.frames) << c.name;
        CaptureOptions with_output = c.options;
        with_output.output = "v.mp4";
        EXPECT_EQ(orvel::capture::plan_frames(with_output).video_frames, c.frames) << c.name;
    }
}

} // namespace
