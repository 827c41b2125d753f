/*
 * Pins the beat clock's mapping from music time to beats and the values derived from a beat. These
 * are a saturating integer index, a decaying pulse and its closed-form area, a fade in and out,
 * the clear colour and the conversion of durations to seconds. Each test is a table of hand-worked
 * cases.
 */
#include "main/beat_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace orvel::main;

TEST(BeatClock, BeatFollowsMusicTime) {
    const struct {
        float t;
        float beat;
    } cases[] = {
        {0.0F, -4.0F}, {1.875F, 0.0F}, {2.34375F, 1.0F}, {95.625F, 200.0F}, {99.375F, 208.0F},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(beat_at(c.t), c.beat) << "t = " << c.t;
}

// Floors toward minus infinity (-0.25 gives -1) and turns NaN of either sign into 0. The
// infinities, and anything past the int32 range, clamp to that range's limits.
TEST(BeatClock, BeatIndexFloorsAndSaturates) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float beat;
        std::int32_t index;
    } cases[] = {
        {0.0F, 0},
        {0.999F, 0},
        {-0.25F, -1},
        {-3.25F, -4},
        {207.5F, 207},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {inf, std::numeric_limits<std::int32_t>::max()},
        {-inf, std::numeric_limits<std::int32_t>::min()},
        {3.0e9F, std::numeric_limits<std::int32_t>::max()},
        {-3.0e9F, std::numeric_limits<std::int32_t>::min()},
        {2147483520.0F, 2147483520}, // the largest float below 2^31
        {-2147483648.0F, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(beat_index(c.beat), c.index) << "beat = " << c.beat;
}

// The cases agree with 9.5 - 20f + 10f*f for the fraction f. For example, f = 0.5 gives 9.5 - 10 +
// 2.5 = 2, and beat -3.25 has f = -0.25, giving 9.5 + 5 + 0.625 = 15.125.
TEST(BeatClock, PulseDecaysThroughEachBeat) {
    const struct {
        float beat;
        float pulse;
    } cases[] = {
        {0.0F, 9.5F},
        {12.0F, 9.5F},
        {0.5F, 2.0F},
        {3.5F, 2.0F},
        {0.999F, -0.49999F},
        // Before beat 0 the fraction is taken toward zero and is negative.
        {-3.25F, 15.125F},
    };
    for (const auto& c : cases) EXPECT_NEAR(pulse(c.beat), c.pulse, 1e-4F) << "beat = " << c.beat;
}

// The closed form against values worked by hand and against a fine sum of
// the pulse itself, across beat boundaries, before beat 0 and backwards.
TEST(BeatClock, PulseAreaIsTheIntegralOfThePulse) {
    const struct {
        const char* what;
        float from;
        float to;
        double area;
    } cases[] = {
        {"a whole beat holds 17/6", 0.0F, 1.0F, 17.0 / 6.0},
        {"so does one across a boundary", 0.5F, 1.5F, 17.0 / 6.0},
        {"the first half of a beat", 92.0F, 92.5F, 8.0 / 3.0},
        {"28 beats of rings", 64.0F, 92.0F, 28.0 * 17.0 / 6.0},
        {"backwards is negative", 1.5F, 0.5F, -17.0 / 6.0},
        {"nothing", 7.25F, 7.25F, 0.0},
        {"the beat before 0, frac -1 to 0", -1.0F, 0.0F, 137.0 / 6.0},
        {"half a beat either side of 0", -0.5F, 0.5F, 31.0 / 3.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(pulse_area(c.from, c.to), c.area, 1e-4) << c.what;
        // Midpoints of steps that end on every whole beat.
        constexpr int steps_per_beat = 4096;
        // The step's sign follows the direction, so a backward range sums negative area. With 4096
        // steps per beat, step edges fall on every whole beat, where the pulse jumps.
        const double step = (c.to > c.from ? 1.0 : -1.0) / steps_per_beat;
        const auto steps = static_cast<int>(std::lround((c.to - c.from) / step));
        double sum = 0.0;
        for (int i = 0; i < steps; ++i) sum += pulse(static_cast<float>(c.from + (i + 0.5) * step)) * step;
        EXPECT_NEAR(pulse_area(c.from, c.to), sum, 1e-4) << c.what;
    }
}

// Fade rises from 0 at beat 0 to 1 at beat 1, holds, then falls from 1 at beat 200 to 0 at beat
// 208.
TEST(BeatClock, FadeInAndOut) {
    const struct {
        float beat;
        float fade;
    } cases[] = {
        {-4.0F, 0.0F},  {0.0F, 0.0F},   {0.5F, 0.5F},   {1.0F, 1.0F},   {100.0F, 1.0F},
        {200.0F, 1.0F}, {204.0F, 0.5F}, {208.0F, 0.0F}, {300.0F, 0.0F},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(fade(c.beat), c.fade) << "beat = " << c.beat;
}

TEST(BeatClock, ClearColourIsBlackOutsideTheMusic) {
    // 1.8 s is just before beat 0 and 99.375 s is beat 208, both where fade is 0. At full fade,
    // brightness 0.9 gives (0.5, 0.9, 1.3), and half fade halves each channel.
    EXPECT_EQ(clear_color(0.9F, fade(beat_at(1.8F))), (ClearColor{0, 0, 0, 0}));
    EXPECT_EQ(clear_color(0.9F, fade(beat_at(99.375F))), (ClearColor{0, 0, 0, 0}));
    const ClearColor full = clear_color(0.9F, 1.0F);
    EXPECT_FLOAT_EQ(full.red, 0.5F);
    EXPECT_FLOAT_EQ(full.green, 0.9F);
    EXPECT_FLOAT_EQ(full.blue, 1.3F);
    EXPECT_EQ(full.alpha, 0.0F);
    const ClearColor half = clear_color(0.9F, 0.5F);
    EXPECT_FLOAT_EQ(half.red, 0.25F);
    EXPECT_FLOAT_EQ(half.green, 0.45F);
}

// The 106.9140625 case must come out exact, and a negative duration keeps its sign.
TEST(BeatClock, DurationsConvertWholeSecondsAndRemainderApart) {
    using namespace std::chrono;
    const struct {
        nanoseconds duration;
        float seconds;
    } cases[] = {
        {0ns, 0.0F},
        {1'875ms, 1.875F},
        {nanoseconds(16'666'667), 0.016666667F},
        {seconds(106) + 914'062'500ns, 106.9140625F},
        {-1'500ms, -1.5F},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(to_seconds(c.duration), c.seconds) << c.duration.count() << " ns";
}

} // namespace
