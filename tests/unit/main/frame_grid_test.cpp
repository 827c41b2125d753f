/*
 * Tests how FrameGrid places frames in music time, rounded to whole nanoseconds, and how it counts
 * frames and finds the frame for a time. It also tests GridSources, which replays such a grid as
 * the frame loop's time source. Each GridSources check first calls at(frame) and then read_time().
 * The checks confirm that each frame's delta adds up to its music time, that music time reads zero
 * before the music starts, and that the close and finish hooks act only when they are supplied.
 */
#include "main/frame_grid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using orvel::main::FrameGrid;
using orvel::main::GridSources;

TEST(FrameGrid, FramesLandOnWholeNanosecondsRoundedHalfAwayFromZero) {
    const struct {
        const char* name;
        FrameGrid grid;
        std::int64_t frame;
        // Expected time worked out: at 60 fps frame 2 is 33,333,333.33 ns and rounds down, frame 1
        // is 16,666,666.67 ns and rounds up, and frame -1 rounds to the same size with the
        // opposite sign.
        std::int64_t music_ns;
    } cases[] = {
        {"a third of a nanosecond down", {0, 60}, 2, 33'333'333},
        {"two thirds up", {0, 60}, 1, 16'666'667},
        {"before the start, mirrored", {0, 60}, -1, -16'666'667},
        {"a rate that divides a second unevenly comes back to whole seconds", {0, 7}, 7, 1'000'000'000},
        {"counted from a later start", FrameGrid::starting_at(1.0, 30), 3, 1'100'000'000},
        {"a start rounded to the nanosecond", FrameGrid::starting_at(0.1234567894, 10), 0, 123'456'789},
    };
    for (const auto& c : cases) EXPECT_EQ(c.grid.music_ns(c.frame), c.music_ns) << c.name;

    // Grids through the same instants show the same frames: 1.5 s either way.
    EXPECT_EQ(FrameGrid::starting_at(1.0, 10).music_ns(5), FrameGrid::starting_at(0.0, 10).music_ns(15));
}

TEST(FrameGrid, CountsAndPlacesFrames) {
    // 105 seconds at 60 and at 24 frames per second.
    EXPECT_EQ(orvel::main::frames_in_run(60), 6300);
    EXPECT_EQ(orvel::main::frames_in_run(24), 2520);
    // 1.03 s at 24 fps is 24.72 frames, so the expected count is 25.
    EXPECT_EQ((FrameGrid{0, 24}.frames_in(1.03)), 25) << "the nearest whole count";

    // The earliest frame not before music time 0, and the nearest frame to a
    // time, never earlier than that.
    const FrameGrid late = FrameGrid::starting_at(0.05, 30);
    // With a start at 0.05 s and 30 fps, frame -1 falls at about 0.0167 s and frame -2 falls
    // before 0.
    EXPECT_EQ(late.first_at_music_start(), -1);
    EXPECT_GE(late.music_ns(late.first_at_music_start()), 0);
    EXPECT_LT(late.music_ns(late.first_at_music_start() - 1), 0);
    EXPECT_EQ(late.frame_at(0.0), -1);
    // 1.05 s is one second, or 30 frames, after the 0.05 s start.
    EXPECT_EQ(late.frame_at(1.05), 30);
}

TEST(GridSources, TheDeltasAddUpToTheMusicTimeOfEveryFrame) {
    for (const FrameGrid grid : {FrameGrid{0, 60}, FrameGrid::starting_at(2.0, 30), FrameGrid::starting_at(0.05, 7)}) {
        GridSources sources(grid, {64, 36});
        std::chrono::nanoseconds summed{0};
        for (std::int64_t frame = grid.first_at_music_start(); frame < grid.first_at_music_start() + 50; ++frame) {
            sources.at(frame);
            const orvel::main::SourceTime time = sources.read_time();
            summed += time.delta;
            EXPECT_EQ(time.music.count(), grid.music_ns(frame)) << grid.fps << " fps, frame " << frame;
            EXPECT_EQ(summed, time.music) << grid.fps << " fps, frame " << frame;
        }
    }
}

TEST(GridSources, BeforeTheMusicStartsTheTimeStaysAtZero) {
    GridSources sources(FrameGrid::starting_at(1.0, 10), {64, 36});
    // Frame -10 lands on music time 0, and frame -12 would be at -0.2 s but reads 0.
    sources.at(-12);
    EXPECT_EQ(sources.read_time().music.count(), 0);
    sources.at(-10);
    EXPECT_EQ(sources.read_time().music.count(), 0);
    sources.at(-9);
    // Frame -9 is 0.1 s past the start.
    EXPECT_EQ(sources.read_time().music.count(), 100'000'000);
}

// These are read and changed by the hooked source's lambdas, and the test flips close_asked
// between calls.
bool close_asked = false;
int finished = 0;

TEST(GridSources, ClosesOnlyWhenAskedAndSwapsByWaitingForTheGpu) {
    GridSources plain(FrameGrid{}, {64, 36});
    EXPECT_FALSE(plain.should_close());
    plain.swap_buffers();

    GridSources hooked(
        FrameGrid{}, {64, 36}, [] { return close_asked; }, [] { ++finished; });
    EXPECT_FALSE(hooked.should_close());
    close_asked = true;
    EXPECT_TRUE(hooked.should_close());
    hooked.swap_buffers();
    // One swap called the finish hook once.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(hooked.framebuffer_size().width, 64U);
}

} // namespace
