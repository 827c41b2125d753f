/*
 * Runs run_frame_loop against scripted sources and a fake GL that log into one list. The tests
 * check the order of polling, drawing and swapping, when the loop ends and what FrameClock carries
 * out. ScriptedSources moves its clock by one frame on every now() and its music by one frame on
 * every swap, and asks to close once close_after swaps have happened. The expectations show the
 * loop ending on that request or, with LoopEnd::TimeUp, after the swap of the pass whose
 * wall-clock elapsed time reaches 105 seconds.
 */
#include "core/trace.hpp"
#include "main/frame_loop.hpp"
#include "opengl/gl.hpp"
#include "support/fake_gl.hpp"
#include "support/span_log.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvel::main::FrameClock;
using orvel::main::LoopEnd;
using orvel::main::run_frame_loop;
using ::testing::ElementsAre;

// Logs into the same list as the fake GL so the order of both is visible.
class ScriptedSources final : public orvel::main::FrameSources {
public:
    explicit ScriptedSources(std::vector<std::string>& log) : log_(log) {}

    // Counts swaps, not checks: with close_after 1 the first check is false and the check after
    // the first swap is true.
    bool should_close() override {
        log_.push_back("should_close");
        return passes_ >= close_after;
    }
    void poll_events() override { log_.push_back("poll_events"); }
    std::chrono::nanoseconds music_position() override { return music; }
    // Every read moves time on by frame, so the tests can predict elapsed time exactly from the
    // frame length.
    std::chrono::steady_clock::time_point now() override {
        instant += frame;
        return instant;
    }
    void swap_buffers() override {
        log_.push_back("swap_buffers");
        ++passes_;
        music += frame;
    }

    int close_after = 1'000'000;
    std::chrono::nanoseconds music{0};
    std::chrono::nanoseconds frame = 10ms;
    std::chrono::steady_clock::time_point instant{};
    int passes() const { return passes_; }

private:
    std::vector<std::string>& log_;
    int passes_ = 0;
};


TEST(FrameLoop, OnePassInOrder) {
    orvel::testing::FakeGl fake;
    const orvel::testing::SpanLog spans(fake.calls);
    ScriptedSources sources(fake.calls);
    sources.close_after = 1;
    sources.music = 8s;  // fade 1, brightness 0.9
    FrameClock clock{.previous = sources.instant};

    EXPECT_EQ(run_frame_loop(sources, clock, 1920, 1080), LoopEnd::CloseRequested);
    EXPECT_THAT(fake.calls,
                ElementsAre("should_close", "enter orvel poll_events", "poll_events", "exit orvel poll_events",
                            "Viewport(0, 0, 1920, 1080)", "ClearColor(0.49999997, 0.9, 1.3, 0)", "Clear(16640)",
                            "Enable(2929)", "enter orvel swap_buffers", "swap_buffers",
                            "exit orvel swap_buffers", "should_close"));
}

TEST(FrameLoop, CloseRequestBeforeTheFirstPassDrawsNothing) {
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.close_after = 0;
    FrameClock clock{.previous = sources.instant};
    EXPECT_EQ(run_frame_loop(sources, clock, 1920, 1080), LoopEnd::CloseRequested);
    EXPECT_THAT(fake.calls, ElementsAre("should_close"));
    EXPECT_EQ(clock.elapsed, 0.0F);
}

// The counts are 105 s divided by the frame, rounded up. 500 ms and 750 ms land exactly (210 and
// 140), 4 s frames need 27 passes since 26 reach only 104 s, and a 200 s frame ends after one.
TEST(FrameLoop, EndsAfterTheSwapOfThePassReaching105Seconds) {
    const struct {
        const char* what;
        std::chrono::nanoseconds frame;
        int passes;
    } cases[] = {
        {"half-second frames land exactly on 105", 500ms, 210},
        {"quarter-second steps land exactly on 105", 750ms, 140},
        {"the first pass past 105 is the last", 4s, 27},
        {"one long frame", 200s, 1},
    };
    for (const auto& c : cases) {
        orvel::testing::FakeGl fake;
        ScriptedSources sources(fake.calls);
        sources.frame = c.frame;
        FrameClock clock{.previous = sources.instant};
        EXPECT_EQ(run_frame_loop(sources, clock, 1920, 1080), LoopEnd::TimeUp) << c.what;
        EXPECT_EQ(sources.passes(), c.passes) << c.what;
        // The last call is the swap, so the final frame is shown before the loop returns.
        EXPECT_EQ(fake.calls.back(), "swap_buffers") << c.what;
        EXPECT_GE(clock.elapsed, 105.0F) << c.what;
    }
}

TEST(FrameLoop, ElapsedCountsWallClockNotMusic) {
    // A stalled audio device: the music time never moves, the program still ends.
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.frame = 1s;
    FrameClock clock{.previous = sources.instant};
    // Passes every call through except the music position, which stays pinned at 1 s.
    struct Frozen final : orvel::main::FrameSources {
        ScriptedSources& inner;
        explicit Frozen(ScriptedSources& s) : inner(s) {}
        bool should_close() override { return inner.should_close(); }
        void poll_events() override { inner.poll_events(); }
        std::chrono::nanoseconds music_position() override { return 1s; }
        std::chrono::steady_clock::time_point now() override { return inner.now(); }
        void swap_buffers() override { inner.swap_buffers(); }
    } frozen(sources);
    EXPECT_EQ(run_frame_loop(frozen, clock, 1920, 1080), LoopEnd::TimeUp);
    EXPECT_EQ(sources.passes(), 105);
    // Music time 1 s is before beat 0: every pass cleared to black.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "ClearColor(0, 0, 0, 0)"), 105);
}

TEST(FrameLoop, ClockCarriesInstantAndBeatIndexToTheNextPass) {
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.close_after = 3;
    sources.music = 1875ms + 2343750us;  // beat 5
    sources.frame = 100ms;
    FrameClock clock{.previous = sources.instant};
    run_frame_loop(sources, clock, 800, 600);
    // After three 100 ms passes the clock keeps the last instant read, the beat of the last pass
    // and 0.3 s elapsed.
    EXPECT_EQ(clock.previous, sources.instant);
    EXPECT_EQ(clock.previous_beat_index, 5);
    EXPECT_NEAR(clock.elapsed, 0.3F, 1e-6F);
    // Without a SpanLog there are no enter and exit entries, so the viewport comes right after
    // should_close and poll_events, at index 2.
    EXPECT_EQ(fake.calls[2], "Viewport(0, 0, 800, 600)");
}

} // namespace
