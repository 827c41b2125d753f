#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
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

const std::string gl_info = "GL Info: GlInfo {\n"
                            "    max_global_textures: 192,\n"
                            "    max_shader_textures: 32,\n"
                            "}\n";

// The linked demo program's text form, as Mesa's llvmpipe introspects it:
// block members unplaced (location -1), the sampler on unit 0.
const std::string program_text = R"(Program: LinkedProgram {
    program: Program(
        3,
    ),
    known_uniforms: [
        UniformEntry {
            name: "u_Time",
            location: -1,
            size: 1,
            value_type: Vec4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_SunDirection",
            location: -1,
            size: 1,
            value_type: Vec4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_CameraPosition",
            location: -1,
            size: 1,
            value_type: Vec4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_ViewProjection",
            location: -1,
            size: 1,
            value_type: Mat4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_Projection",
            location: -1,
            size: 1,
            value_type: Mat4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_View",
            location: -1,
            size: 1,
            value_type: Mat4,
            texture_unit: None,
        },
        UniformEntry {
            name: "u_Albedo",
            location: 6,
            size: 1,
            value_type: Sampler2D,
            texture_unit: Some(
                0,
            ),
        },
    ],
    known_attribs: [
        AttribEntry {
            name: "a_Position",
            location: 0,
            size: 1,
            value_type: Vec3,
            input: Some(
                Position,
            ),
        },
        AttribEntry {
            name: "a_Color",
            location: 1,
            size: 1,
            value_type: Vec4,
            input: Some(
                Color,
            ),
        },
        AttribEntry {
            name: "a_Texcoord0",
            location: 2,
            size: 1,
            value_type: Vec2,
            input: Some(
                Texcoord0,
            ),
        },
        AttribEntry {
            name: "a_Normal",
            location: 3,
            size: 1,
            value_type: Vec3,
            input: Some(
                Normal,
            ),
        },
        AttribEntry {
            name: "a_ModelMatrix",
            location: 4,
            size: 1,
            value_type: Mat4,
            input: Some(
                ModelMatrix,
            ),
        },
    ],
}
)";

// Everything the program prints, start to end.
const std::string expected_stdout = gl_info + program_text;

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

// The screen stays black until beat 0, 1.875 s into the music, and the sky
// then fades in over one beat, so a sky tint at a corner first shows a music
// time of at least 1.875 s; the window's background before its first frame
// is never sky-tinted. Never seen early; late by a poll and a frame, or more
// when the first frame itself comes after beat 0.
constexpr auto beat_zero = 1875ms;

bool sky_tinted(Rgb p) { return p.green >= 8 && p.blue >= p.green && p.red < p.green; }

// The wall-clock moment of music time 0, or a little after it. Looks timed
// from it follow the music however long the start-up took: a slow start
// makes them no earlier in the music, where timing them from the program's
// start made them earlier by the whole start-up.
std::optional<std::chrono::steady_clock::time_point> music_start(const XDesktop& desktop) {
    const auto deadline = std::chrono::steady_clock::now() + hang_guard;
    while (std::chrono::steady_clock::now() < deadline) {
        if (sky_tinted(desktop.pixel(0, 0))) return std::chrono::steady_clock::now() - beat_zero;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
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

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "runs inside scripts/vdesk only";
    }
};

TEST_F(Demo, PrintsShowsPlaysAndClosesOnRequest) {
    const std::string recording = scratch_path("e2e-monitor.raw");
    ChildProcess recorder({"/usr/bin/parec", "--device=orvel.monitor", "--format=s16le", "--rate=48000", "--channels=2",
                           "--raw", "--latency-msec=20", recording},
                          {});
    std::this_thread::sleep_for(300ms);

    XDesktop desktop;
    ChildProcess demo({demo_binary()}, {});
    ASSERT_TRUE(demo.wait_for_stdout(expected_stdout, hang_guard)) << demo.out() << demo.err();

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

    desktop.request_close(*window);
    const auto status = demo.wait_for_exit(hang_guard);
    ASSERT_TRUE(status.has_value()) << "no exit after a close request";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_EQ(demo.out(), expected_stdout);
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
    EXPECT_FALSE(desktop.find_window("Orvel").has_value());

    std::this_thread::sleep_for(300ms);
    recorder.interrupt();
    ASSERT_TRUE(recorder.wait_for_exit(hang_guard).has_value());
    const auto track = orvel::testing::decode_ogg_file(ORVEL_SOURCE_DIR "/assets/music.ogg", 8.0);
    const auto heard = orvel::testing::read_raw_s16(recording);
    const auto alignment = orvel::testing::align(track, heard, 64, 2400, 48000 * 5);
    EXPECT_GT(alignment.correlation, 0.99) << "offset " << alignment.offset_frames;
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

    const BandStats rings = report("rings", band_stats(band_at(45s)));
    EXPECT_GT(rings.pink, 0.1) << "sixteen rings fill the view";
    EXPECT_GT(rings.pink_spread, 0.8);

    // Jumps every beat from 61.875 s: two looks 2 s apart see other places.
    const ScreenImage jump_a = band_at(70s);
    const ScreenImage jump_b = band_at(72s);
    const double jumped = changed_share(jump_a, jump_b);
    std::cout << "jump: " << jumped << " of the band changed\n";
    EXPECT_GT(jumped, 0.2) << "the camera jumped";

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
    EXPECT_EQ(demo.out(), expected_stdout);
    EXPECT_EQ(demo.err(), std::string(orvel::audio::audio_output_closing_notice) + "\n");
}

} // namespace
