#include "core/trace.hpp"
#include "main/beat_clock.hpp"
#include "main/frame_loop.hpp"
#include "opengl/gl.hpp"
#include "support/fake_gl.hpp"
#include "support/fake_glfw.hpp"
#include "support/span_log.hpp"
#include "window/glfw.hpp"
#include "window/window.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvel::main::FrameClock;
using orvel::main::LoopEnd;
using orvel::main::run_frame_loop;
using ::testing::ElementsAre;

std::vector<std::string> matching_prefix(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.starts_with(prefix)) kept.push_back(line);
    return kept;
}

// Logs into the same list as the fake GL so the order of both is visible.
class ScriptedSources final : public orvel::main::FrameSources {
public:
    explicit ScriptedSources(std::vector<std::string>& log) : log_(log) {}

    bool should_close() override {
        log_.push_back("should_close");
        return passes_ >= close_after;
    }
    void poll_events() override { log_.push_back("poll_events"); }
    orvel::main::SourceTime read_time() override { return {music, frame}; }
    void swap_buffers() override {
        log_.push_back("swap_buffers");
        ++passes_;
        music += frame;
    }
    orvel::window::FramebufferSize framebuffer_size() override { return size; }

    int close_after = 1'000'000;
    std::chrono::nanoseconds music{0};
    std::chrono::nanoseconds frame = 10ms;
    orvel::window::FramebufferSize size{1920, 1080};
    int passes() const { return passes_; }

private:
    std::vector<std::string>& log_;
    int passes_ = 0;
};

// Logs the five stage points with what they were handed; the first half may
// change the brightness before the clear.
class RecordingStages final : public orvel::main::FrameStages {
public:
    explicit RecordingStages(std::vector<std::string>& log) : log_(log) {}

    void timeline_first_half(const orvel::main::FrameTime& time, FrameClock& clock) override {
        log_.push_back(fmt::format("first_half(beat {}, previous {})", time.beat_index,
                                   orvel::main::beat_index(time.previous_beat)));
        if (brightness.has_value()) clock.brightness = *brightness;
    }
    void set_aspect(orvel::window::FramebufferSize size) override {
        log_.push_back(fmt::format("set_aspect({}x{})", size.width, size.height));
    }
    void timeline_second_half(const orvel::main::FrameTime& time) override {
        log_.push_back(fmt::format("second_half(beat {})", time.beat_index));
        spans.emplace_back(time.previous_beat, time.beat);
    }
    void update_scene(const orvel::main::FrameTime& time) override {
        log_.push_back(fmt::format("update_scene(t {})", time.t));
    }
    void draw(const orvel::main::FrameTime& time) override {
        log_.push_back(fmt::format("draw(t {}, beat {})", time.t, time.beat));
    }

    std::optional<float> brightness;
    // Each pass's span of beats, previous to own.
    std::vector<std::pair<float, float>> spans;

private:
    std::vector<std::string>& log_;
};

TEST(FrameLoop, OnePassInOrder) {
    orvel::testing::FakeGl fake;
    const orvel::testing::SpanLog spans(fake.calls);
    ScriptedSources sources(fake.calls);
    sources.close_after = 1;
    sources.music = 8s; // fade 1, brightness 0.9
    FrameClock clock;

    RecordingStages stages(fake.calls);
    EXPECT_EQ(run_frame_loop(sources, stages, clock), LoopEnd::CloseRequested);
    EXPECT_THAT(fake.calls, ElementsAre("should_close", "enter orvel poll_events", "poll_events",
                                        "exit orvel poll_events", "first_half(beat 13, previous -4)",
                                        "Viewport(0, 0, 1920, 1080)", "ClearColor(0.49999997, 0.9, 1.3, 0)",
                                        "Clear(16640)", "Enable(2929)", "set_aspect(1920x1080)", "second_half(beat 13)",
                                        "update_scene(t 8)", "draw(t 8, beat 13.066668)", "enter orvel swap_buffers",
                                        "swap_buffers", "exit orvel swap_buffers", "should_close"));
}

// A simulated pass moves the clock and the timeline exactly like a drawn
// one, but polls, clears, draws and swaps nothing.
TEST(FrameLoop, SimulatedPassRunsTheTimelineAndTheSceneWithoutDrawing) {
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.music = 8s;
    FrameClock simulated;
    RecordingStages stages(fake.calls);
    const auto time = orvel::main::simulate_pass(sources, stages, simulated);
    EXPECT_THAT(fake.calls, ElementsAre("first_half(beat 13, previous -4)", "set_aspect(1920x1080)",
                                        "second_half(beat 13)", "update_scene(t 8)"));
    EXPECT_EQ(simulated.previous_beat, time.beat);
    EXPECT_EQ(simulated.elapsed, time.dt);
    EXPECT_EQ(time.dt, 0.01F);

    // The same pass drawn leaves the clock in the same state.
    ScriptedSources again(fake.calls);
    again.music = 8s;
    FrameClock drawn;
    orvel::main::run_pass(again, stages, drawn);
    EXPECT_EQ(drawn.elapsed, simulated.elapsed);
    EXPECT_EQ(drawn.previous_beat, simulated.previous_beat);
}

TEST(FrameLoop, CloseRequestBeforeTheFirstPassDrawsNothing) {
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.close_after = 0;
    FrameClock clock;
    RecordingStages stages(fake.calls);
    EXPECT_EQ(run_frame_loop(sources, stages, clock), LoopEnd::CloseRequested);
    EXPECT_THAT(fake.calls, ElementsAre("should_close"));
    EXPECT_EQ(clock.elapsed, 0.0F);
}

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
        FrameClock clock;
        std::vector<std::string> stage_log;
        RecordingStages stages(stage_log);
        EXPECT_EQ(run_frame_loop(sources, stages, clock), LoopEnd::TimeUp) << c.what;
        EXPECT_EQ(sources.passes(), c.passes) << c.what;
        EXPECT_EQ(fake.calls.back(), "swap_buffers") << c.what;
        EXPECT_GE(clock.elapsed, 105.0F) << c.what;
    }
}

TEST(FrameLoop, ElapsedCountsWallClockNotMusic) {
    // A stalled audio device: the music time never moves, the program still ends.
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.frame = 1s;
    FrameClock clock;
    struct Frozen final : orvel::main::FrameSources {
        ScriptedSources& inner;
        explicit Frozen(ScriptedSources& s) : inner(s) {}
        bool should_close() override { return inner.should_close(); }
        void poll_events() override { inner.poll_events(); }
        orvel::main::SourceTime read_time() override { return {1s, inner.read_time().delta}; }
        void swap_buffers() override { inner.swap_buffers(); }
        orvel::window::FramebufferSize framebuffer_size() override { return inner.framebuffer_size(); }
    } frozen(sources);
    std::vector<std::string> stage_log;
    RecordingStages stages(stage_log);
    EXPECT_EQ(run_frame_loop(frozen, stages, clock), LoopEnd::TimeUp);
    EXPECT_EQ(sources.passes(), 105);
    // Music time 1 s is before beat 0: every pass cleared to black.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "ClearColor(0, 0, 0, 0)"), 105);
}

TEST(FrameLoop, ClockCarriesTheBeatToTheNextPass) {
    orvel::testing::FakeGl fake;
    ScriptedSources sources(fake.calls);
    sources.close_after = 3;
    sources.music = 1875ms + 2343750us; // beat 5
    sources.frame = 100ms;
    sources.size = {800, 600};
    FrameClock clock;
    std::vector<std::string> stage_log;
    RecordingStages stages(stage_log);
    run_frame_loop(sources, stages, clock);
    EXPECT_NEAR(clock.elapsed, 0.3F, 1e-6F);
    EXPECT_EQ(fake.calls[2], "Viewport(0, 0, 800, 600)");
    // A pass spans the beats from the pass before to its own; the first one
    // from the beat at music time 0, so it catches up on every index before.
    EXPECT_THAT(matching_prefix(stage_log, "first_half"),
                ElementsAre("first_half(beat 5, previous -4)", "first_half(beat 5, previous 5)",
                            "first_half(beat 5, previous 5)"));
    const float second = orvel::main::beat_at(4.31875F);
    const float third = orvel::main::beat_at(4.41875F);
    EXPECT_THAT(stages.spans, ElementsAre(std::pair(-4.0F, 5.0F), std::pair(5.0F, second), std::pair(second, third)));
    EXPECT_EQ(clock.previous_beat, third);
}

// The framebuffer is read every pass: a resize mid-run moves the viewport and
// the aspect from the next pass on; the first half's brightness colours the
// same pass's clear.
TEST(FrameLoop, ViewportAndAspectFollowTheFramebufferAndBrightnessTheFirstHalf) {
    orvel::testing::FakeGl fake;
    struct Resizing final : orvel::main::FrameSources {
        ScriptedSources& inner;
        explicit Resizing(ScriptedSources& s) : inner(s) {}
        bool should_close() override { return inner.should_close(); }
        void poll_events() override { inner.poll_events(); }
        orvel::main::SourceTime read_time() override { return inner.read_time(); }
        void swap_buffers() override {
            inner.swap_buffers();
            inner.size = {1280, 0};
        }
        orvel::window::FramebufferSize framebuffer_size() override { return inner.framebuffer_size(); }
    };
    ScriptedSources sources(fake.calls);
    sources.close_after = 2;
    sources.music = 8s;
    Resizing resizing(sources);
    FrameClock clock;
    RecordingStages stages(fake.calls);
    stages.brightness = 0.5F;
    run_frame_loop(resizing, stages, clock);
    EXPECT_THAT(matching_prefix(fake.calls, "Viewport"),
                ElementsAre("Viewport(0, 0, 1920, 1080)", "Viewport(0, 0, 1280, 0)"));
    EXPECT_THAT(matching_prefix(fake.calls, "set_aspect"), ElementsAre("set_aspect(1920x1080)", "set_aspect(1280x0)"));
    EXPECT_THAT(matching_prefix(fake.calls, "ClearColor"),
                ElementsAre("ClearColor(0.099999994, 0.5, 0.9, 0)", "ClearColor(0.099999994, 0.5, 0.9, 0)"));
}

// On an output at scale 2 the compositor counts the fullscreen window in its
// own units, half the output's pixels each way; GLFW hands the window a
// buffer of the output's pixels. The live program reads the window's
// framebuffer for each pass (as LiveSources does), so the show is drawn at
// the output's pixels, not at the size it asked for.
TEST(FrameLoop, OnAScaledOutputTheViewportAndAspectAreTheOutputsPixels) {
    const orvel::opengl::GlFunctions saved_gl = orvel::gl();
    {
        orvel::testing::FakeGlfw glfw_fake;
        glfw_fake.framebuffer_width = 3840; // a 3840 x 2160 output at scale 2
        glfw_fake.framebuffer_height = 2160;
        auto glfw = orvel::window::Glfw::init();
        ASSERT_TRUE(glfw.has_value());
        auto window = orvel::window::Window::create(*glfw, {.width = 1920, .height = 1080});
        ASSERT_TRUE(window.has_value());
        // Installed after the window loaded its table over the GL functions.
        orvel::testing::FakeGl fake;
        struct WindowSources final : orvel::main::FrameSources {
            ScriptedSources& inner;
            const orvel::window::Window& window;
            WindowSources(ScriptedSources& s, const orvel::window::Window& w) : inner(s), window(w) {}
            bool should_close() override { return inner.should_close(); }
            void poll_events() override { inner.poll_events(); }
            orvel::main::SourceTime read_time() override { return inner.read_time(); }
            void swap_buffers() override { inner.swap_buffers(); }
            orvel::window::FramebufferSize framebuffer_size() override { return window.framebuffer_size(); }
        };
        ScriptedSources scripted(fake.calls);
        scripted.close_after = 2;
        WindowSources sources(scripted, *window);
        FrameClock clock;
        RecordingStages stages(fake.calls);
        run_frame_loop(sources, stages, clock);
        EXPECT_THAT(matching_prefix(fake.calls, "Viewport"),
                    ElementsAre("Viewport(0, 0, 3840, 2160)", "Viewport(0, 0, 3840, 2160)"));
        EXPECT_THAT(matching_prefix(fake.calls, "set_aspect"),
                    ElementsAre("set_aspect(3840x2160)", "set_aspect(3840x2160)"));
    }
    orvel::opengl::install_functions(saved_gl);
}

} // namespace
