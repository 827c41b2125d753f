#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/track.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Runs the real program inside the virtual desktop (scripts/vdesk) and looks
// at it from outside: what it prints, shows, plays and how it ends.
namespace {

using namespace std::chrono_literals;
using orvel::testing::ChildProcess;
using orvel::testing::XDesktop;

const std::string gl_info =
    "GL Info: GlInfo {\n"
    "    max_global_textures: 192,\n"
    "    max_shader_textures: 32,\n"
    "}\n";

std::string scratch(const std::string& name) {
    const char* dir = std::getenv("ORVEL_VDESK_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

std::optional<unsigned long> wait_for_window(const XDesktop& desktop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto window = desktop.find_window("Orvel")) return window;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

bool near(orvel::testing::Rgb got, orvel::testing::Rgb want) {
    return std::abs(got.red - want.red) <= 2 && std::abs(got.green - want.green) <= 2 &&
           std::abs(got.blue - want.blue) <= 2;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "runs inside scripts/vdesk only";
    }
};

TEST_F(Demo, PrintsShowsPlaysAndClosesOnRequest) {
    const std::string recording = scratch("e2e-monitor.raw");
    ChildProcess recorder({"/usr/bin/parec", "--device=orvel.monitor", "--format=s16le", "--rate=48000",
                           "--channels=2", "--raw", "--latency-msec=20", recording},
                          {});
    std::this_thread::sleep_for(300ms);

    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, {});
    ASSERT_TRUE(demo.wait_for_stdout(gl_info, 20s)) << demo.out() << demo.err();
    EXPECT_EQ(demo.out(), gl_info);

    const auto window = wait_for_window(desktop, 10s);
    ASSERT_TRUE(window.has_value());

    // The music started before the window, so wall time since the start
    // bounds the music time from above: this frame is before beat 0.
    const orvel::testing::Rgb early = desktop.pixel(960, 540);
    const auto early_at = std::chrono::steady_clock::now() - demo.started();
    ASSERT_LT(early_at, 1700ms) << "start-up took too long to see a frame before the first beat";
    EXPECT_TRUE(near(early, {0, 0, 0})) << early.red << " " << early.green << " " << early.blue;

    std::this_thread::sleep_until(demo.started() + 8s);
    const orvel::testing::Rgb lit = desktop.pixel(960, 540);
    // Brightness 0.9 at full fade: (0.5, 0.9, 1.3) with blue saturating.
    EXPECT_TRUE(near(lit, {128, 230, 255})) << lit.red << " " << lit.green << " " << lit.blue;

    desktop.request_close(*window);
    const auto status = demo.wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << "no exit after a close request";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
    EXPECT_FALSE(desktop.find_window("Orvel").has_value());

    std::this_thread::sleep_for(300ms);
    recorder.interrupt();
    ASSERT_TRUE(recorder.wait_for_exit(5s).has_value());
    const auto track = orvel::testing::decode_ogg_file(ORVEL_SOURCE_DIR "/assets/music.ogg", 8.0);
    const auto heard = orvel::testing::read_raw_s16(recording);
    const auto alignment = orvel::testing::align(track, heard, 64, 2400, 48000 * 5);
    EXPECT_GT(alignment.correlation, 0.99) << "offset " << alignment.offset_frames;
    std::filesystem::remove(recording);
}

TEST_F(Demo, RunsItsFullLengthAndEndsOnItsOwn) {
    ChildProcess demo({ORVEL_BINARY}, {});
    const auto status = demo.wait_for_exit(150s);
    const auto took = std::chrono::steady_clock::now() - demo.started();
    ASSERT_TRUE(status.has_value()) << "still running after 150 s";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_GE(took, 105s);
    EXPECT_EQ(demo.out(), gl_info);
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
}

TEST_F(Demo, StartUpFailuresStopWithAMessage) {
    const struct {
        const char* what;
        std::map<std::string, std::string> environment;
        const char* message;
        bool gl_info_printed;
    } cases[] = {
        {"no X display", {{"DISPLAY", ""}}, "failed to initialize GLFW: Internal\n", false},
        {"no 4.6 context", {{"MESA_GL_VERSION_OVERRIDE", "4.5"}, {"MESA_GLSL_VERSION_OVERRIDE", "450"}},
         "failed to create window\n", false},
    };
    for (const auto& c : cases) {
        ChildProcess demo({ORVEL_BINARY}, c.environment);
        const auto status = demo.wait_for_exit(20s);
        ASSERT_TRUE(status.has_value()) << c.what << ": hangs";
        EXPECT_NE(*status, 0) << c.what;
        EXPECT_EQ(demo.err(), c.message) << c.what;
        EXPECT_EQ(demo.out(), "") << c.what;
    }
}

TEST_F(Demo, NoAudioServerStopsBeforeAnyWindow) {
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, {{"PULSE_SERVER", "unix:" + scratch("nobody-listens.sock")}});
    bool window_seen = false;
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!status && std::chrono::steady_clock::now() < deadline) {
        window_seen = window_seen || desktop.find_window("Orvel").has_value();
        status = demo.wait_for_exit(10ms);
    }
    ASSERT_TRUE(status.has_value()) << "hangs without an audio server";
    EXPECT_NE(*status, 0);
    EXPECT_FALSE(window_seen);
    EXPECT_EQ(demo.out(), "");
    EXPECT_NE(demo.err().find("audio"), std::string::npos) << demo.err();
    EXPECT_EQ(demo.err().find(orvel::audio::audio_output_closing_notice), std::string::npos) << demo.err();
}

} // namespace
