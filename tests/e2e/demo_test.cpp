#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/driver_report.hpp"
#include "e2e/music_start.hpp"
#include "e2e/track.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

// Runs the real program inside the virtual desktop (scripts/vdesk) and looks
// at it from outside: what it prints, shows, plays and how it ends.
namespace {

using namespace std::chrono_literals;
using orvel::testing::ChildProcess;
using orvel::testing::Rgb;
using orvel::testing::scratch_path;
using orvel::testing::ScreenImage;
using orvel::testing::XDesktop;

// The program block ends the standard output.
const std::string end_of_output = "    ],\n}\n";

// How long the waits for the program may take before it counts as hung:
// start-up, a close request and a refused start take about a second even on
// a loaded machine (tools/frame_probe measures the start-up), so only a hang
// reaches this.
constexpr auto hang_guard = 60s;

// The program under test: the build's own, or a copy of it elsewhere (the
// unpacked release) when ORVEL_DEMO_BINARY names one.
std::string demo_binary() {
    const char* other = std::getenv("ORVEL_DEMO_BINARY");
    return other != nullptr ? other : ORVEL_BINARY;
}

bool near(Rgb got, Rgb want) {
    return std::abs(got.red - want.red) <= 2 && std::abs(got.green - want.green) <= 2 &&
           std::abs(got.blue - want.blue) <= 2;
}

// Looks timed from the music's start follow the music however long the
// start-up took: a slow start makes them no earlier in the music, where
// timing them from the program's start made them earlier by the whole
// start-up.
std::optional<std::chrono::steady_clock::time_point> music_start(const XDesktop& desktop) {
    return orvel::testing::music_start(desktop, hang_guard);
}

// How long after the program's start something was seen, for the log.
long long ms_since(const ChildProcess& demo) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - demo.started())
        .count();
}

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
// Brightness 0.9 at full fade: (0.5, 0.9, 1.3) with blue saturating.
constexpr Rgb sky{128, 230, 255};

// A lit flamingo: red up and clearly above green. The sky has red well
// below green; unlit or untextured surfaces are near black.
bool pinkish(Rgb p) { return p.red >= 64 && p.red >= p.green + 20; }

// The share of pinkish pixels in a screen image. The X cursor at the
// screen's centre covers too few pixels to move it much.
double pink_share(const ScreenImage& image) {
    std::size_t pink = 0;
    for (const Rgb& pixel : image.pixels) {
        if (pinkish(pixel)) ++pink;
    }
    return static_cast<double>(pink) / static_cast<double>(image.pixels.size());
}

// Waits until the file at `path` holds more than `bytes` bytes.
bool wait_for_size(const std::string& path, std::uintmax_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + hang_guard;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error && size > bytes) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Waits until the recording holds what the judge of the music needs after
// its first sound: five seconds and a little, and a second for drop-outs.
bool wait_for_music_recorded(const std::string& recording) {
    const auto deadline = std::chrono::steady_clock::now() + hang_guard;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto heard = orvel::testing::read_raw_s16(recording);
        const std::int64_t first = orvel::testing::first_loud_frame(heard);
        if (first >= 0 && std::ssize(heard) / 2 >= first + orvel::testing::frames_needed_after_first_sound())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "runs inside scripts/vdesk only";
        static const auto queried = orvel::testing::query_driver();
        ASSERT_TRUE(queried.has_value()) << "the test's own GL context: " << queried.error();
        driver = &*queried;
    }

    // What the program prints is its own choice of words around values a GL
    // driver chooses (its texture limits, the program's name, the order and
    // locations of the active uniforms): those are compared with what the
    // same driver tells the test's own context, the program's name, which
    // only the program's context knows, by its shape.
    void expect_printed_as_the_driver_reports(const std::string& out) const {
        const auto program_name = orvel::testing::printed_program_name(out);
        ASSERT_TRUE(program_name.has_value()) << "no program name where one belongs:\n" << out;
        EXPECT_EQ(out, orvel::testing::expected_demo_stdout(*driver, *program_name));
    }

    const orvel::testing::DriverReport* driver = nullptr;
};

TEST_F(Demo, PrintsShowsPlaysAndClosesOnRequest) {
    const std::string recording = scratch_path("e2e-monitor.raw");
    ChildProcess recorder({"/usr/bin/parec", "--device=orvel.monitor", "--format=s16le", "--rate=48000", "--channels=2",
                           "--raw", "--latency-msec=20", recording},
                          {});
    ASSERT_TRUE(wait_for_size(recording, 0)) << "the recorder never started";

    XDesktop desktop;
    ChildProcess demo({demo_binary()}, {});
    ASSERT_TRUE(demo.wait_for_stdout(end_of_output, hang_guard)) << demo.out() << demo.err();
    expect_printed_as_the_driver_reports(demo.out());

    const auto window = desktop.wait_for_window("Orvel", hang_guard);
    ASSERT_TRUE(window.has_value());
    std::cout << "window seen " << ms_since(demo) << " ms after the start\n";

    // The music started before the window, so wall time since the start
    // bounds the music time from above: a frame grabbed before 1.7 s is
    // before beat 0 (1.875 s) and still black. A slow start-up grabs later,
    // when the fade-in may have begun, and then there is nothing to judge.
    const Rgb early = desktop.pixel(960, 540);
    const auto early_at = std::chrono::steady_clock::now() - demo.started();
    if (early_at < 1700ms) {
        EXPECT_TRUE(near(early, {0, 0, 0})) << early.red << " " << early.green << " " << early.blue;
    } else {
        const auto late_ms = std::chrono::duration_cast<std::chrono::milliseconds>(early_at).count();
        std::cout << "note: first frame grabbed " << late_ms << " ms after the start, too late for beat 0\n";
        RecordProperty("early_frame_unchecked_at_ms", std::to_string(late_ms));
    }

    // The flamingos stand in the middle of the sky: lit pink around the
    // centre, the full-fade clear colour at the corners. Only the middle
    // third is read in one piece, to keep the grab short while the music
    // plays and is recorded.
    const auto music_zero = music_start(desktop);
    ASSERT_TRUE(music_zero.has_value()) << "the sky never faded in";
    std::cout << "sky first seen " << ms_since(demo) << " ms after the start\n";
    std::this_thread::sleep_until(*music_zero + 5s);
    const ScreenImage middle = desktop.grab(screen_width / 3, screen_height / 3, screen_width / 3, screen_height / 3);
    EXPECT_GT(pink_share(middle), 0.2) << "pinkish share of the middle third of the screen";
    for (const auto& [x, y] : {std::array{0, 0}, std::array{screen_width - 1, 0}, std::array{0, screen_height - 1},
                               std::array{screen_width - 1, screen_height - 1}}) {
        const Rgb corner = desktop.pixel(x, y);
        EXPECT_TRUE(near(corner, sky)) << "corner (" << x << ", " << y << "): " << corner.red << " " << corner.green
                                       << " " << corner.blue;
    }

    // The close comes once the recording holds what the judge of the music
    // needs, drop-outs included.
    EXPECT_TRUE(wait_for_music_recorded(recording)) << "the recording never held six seconds of music";
    desktop.request_close(*window);
    const auto status = demo.wait_for_exit(hang_guard);
    ASSERT_TRUE(status.has_value()) << "no exit after a close request";
    EXPECT_EQ(*status, 0) << demo.err();
    expect_printed_as_the_driver_reports(demo.out());
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
    EXPECT_FALSE(desktop.find_window("Orvel").has_value());

    // The music as the sink played it, judged piece by piece: a loaded
    // machine may let the stream run dry for a moment, and the sound server
    // then mixes in silence, which moves the rest of the music later.
    recorder.interrupt();
    ASSERT_TRUE(recorder.wait_for_exit(hang_guard).has_value());
    const auto track = orvel::testing::decode_ogg_file(ORVEL_SOURCE_DIR "/assets/music.ogg", 8.0);
    const auto hearing = orvel::testing::hear_track(track, orvel::testing::read_raw_s16(recording));
    std::cout << "music heard: " << hearing.summary() << "\n";
    RecordProperty("music_pieces_matching", hearing.matching);
    EXPECT_TRUE(hearing.plays_the_track()) << hearing.summary();
    std::filesystem::remove(recording);
}

// What one band of the screen shows: the share of lit pink pixels, of dark
// pixels, and how far apart the leftmost and rightmost pink columns are.
struct BandStats {
    double pink = 0.0;
    double dark = 0.0;
    double pink_spread = 0.0; // of the band's width
};

BandStats band_stats(const ScreenImage& image) {
    BandStats stats;
    int left = image.width;
    int right = -1;
    std::size_t pink = 0;
    std::size_t dark = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            if (pinkish(p)) {
                ++pink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (p.red <= 2 && p.green <= 2 && p.blue <= 2) ++dark;
        }
    }
    const auto total = static_cast<double>(image.pixels.size());
    stats.pink = static_cast<double>(pink) / total;
    stats.dark = static_cast<double>(dark) / total;
    stats.pink_spread = right >= left ? static_cast<double>(right - left) / image.width : 0.0;
    return stats;
}

// The fraction of pixels that differ clearly between two grabs of one place.
double changed_share(const ScreenImage& a, const ScreenImage& b) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb& p = a.pixels[i];
        const Rgb& q = b.pixels[i];
        if (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue) > 30) ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

// The whole run, watched at music times well inside each section of the
// timeline, timed from the moment the sky first shows. Each look grabs the
// screen's middle band, full width and a third of the height, and judges it
// by statistics.
TEST_F(Demo, RunsItsFullLengthAndEndsOnItsOwn) {
    XDesktop desktop;
    ChildProcess demo({demo_binary()}, {});
    const auto music_zero = music_start(desktop);
    ASSERT_TRUE(music_zero.has_value()) << "the sky never faded in";
    std::cout << "sky first seen " << ms_since(demo) << " ms after the start\n";
    auto band_at = [&](std::chrono::milliseconds at) {
        std::this_thread::sleep_until(*music_zero + at);
        return desktop.grab(0, screen_height / 3, screen_width, screen_height / 3);
    };
    auto report = [](const char* what, const BandStats& stats) {
        std::cout << what << ": pink " << stats.pink << ", dark " << stats.dark << ", pink spread " << stats.pink_spread
                  << "\n";
        return stats;
    };

    const BandStats two = report("two flamingos", band_stats(band_at(10s)));
    EXPECT_GT(two.pink, 0.005) << "two flamingos at the centre";
    EXPECT_LT(two.pink_spread, 0.25) << "two flamingos stand together";

    // F has turned about 480 degrees by then, so the row shows at about 60
    // degrees to the screen: still much wider than a single flamingo.
    const BandStats row = report("row", band_stats(band_at(25s)));
    EXPECT_GT(row.pink_spread, 0.3) << "the row of seven";

    // The rings are laid out from the run's random seed. orvel-capture
    // --seed 1 to 124, between 44 and 46 s, gave a pink share of 0.21 to
    // 0.86 and a spread of 0.67 to 1.0 (a seed can leave one edge of the
    // band empty); the row, from 24 to 26 s, 0.12 to 0.17.
    const BandStats rings = report("rings", band_stats(band_at(45s)));
    EXPECT_GT(rings.pink, 0.18) << "sixteen rings fill the view, more than the row ever does";
    EXPECT_GT(rings.pink_spread, 0.5) << "the rings reach across the view";

    // The camera jumps every beat from 61.875 s to a random place, from a
    // seed the program draws at its start; the sky's brightness is drawn anew
    // each beat and the rings turn with the pulse. Two looks 2 s apart, four
    // beats, must show the band much changed, whatever the seed: orvel-capture
    // --seed 1 to 40 gave 52 % to 98 % at these times. Turning alone, within
    // one beat, changes 37 % or more, so this shows a picture that moves on
    // with the music; the jumps themselves are proven by the timeline's unit
    // tests.
    const ScreenImage look_a = band_at(70s);
    const ScreenImage look_b = band_at(72s);
    const double changed = changed_share(look_a, look_b);
    std::cout << "jumps: " << changed << " of the band changed\n";
    RecordProperty("band_changed_across_jumps", std::to_string(changed));
    EXPECT_GT(changed, 0.2) << "the view did not move on across four camera jumps";

    // The rings are gone at 91.875 s: one flamingo against the sky. Until
    // the fade the camera jumps on every beat to a random point near it, and
    // a jump can land right against the bird, so several looks are taken
    // and one of them must show it whole: some pink, far less than the
    // rings' share, and mostly sky.
    bool lone_flamingo_seen = false;
    for (const auto at : {92500ms, 93000ms, 93500ms, 94000ms, 94500ms, 95000ms}) {
        const BandStats alone = report("alone", band_stats(band_at(at)));
        lone_flamingo_seen = lone_flamingo_seen || (alone.pink > 0.0005 && alone.pink < 0.3 && alone.dark < 0.5);
    }
    EXPECT_TRUE(lone_flamingo_seen) << "one flamingo after the rings, before the fade";

    // Faded out from 99.375 s.
    const BandStats faded = report("faded", band_stats(band_at(101500ms)));
    EXPECT_GT(faded.dark, 0.99) << "black after the fade";

    // It ends on its own, and not before its length: the music starts after
    // the program, so a loaded machine can only make `took` longer. The wait
    // for the exit is a hang guard.
    const auto status = demo.wait_for_exit(hang_guard);
    const auto took = std::chrono::steady_clock::now() - demo.started();
    ASSERT_TRUE(status.has_value()) << "still running a minute after the fade";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_GE(took, 105s);
    expect_printed_as_the_driver_reports(demo.out());
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
}

} // namespace
