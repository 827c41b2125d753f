#include "e2e/child_process.hpp"
#include "texture/image_texture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// orvel-capture run from outside, inside the virtual desktop: what it writes,
// what the frames show, and how it refuses bad input.
namespace {

using namespace std::chrono_literals;
using orvel::testing::ChildProcess;
namespace fs = std::filesystem;

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "runs inside scripts/vdesk only";
        dir = fs::path(std::getenv("ORVEL_VDESK_DIR") != nullptr ? std::getenv("ORVEL_VDESK_DIR") : "/tmp") /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the capture to its end; the exit status.
    int capture(std::vector<std::string> arguments, std::string* err = nullptr,
                const std::map<std::string, std::string>& environment = {}) {
        arguments.insert(arguments.begin(), ORVEL_CAPTURE_BINARY);
        ChildProcess process(arguments, environment);
        const auto status = process.wait_for_exit(300s);
        if (err != nullptr) *err = process.err();
        EXPECT_TRUE(status.has_value()) << "capture still running after 300 s";
        return status.value_or(-1);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// One line per decoded video frame: its hash, so two videos compare frame
// by frame rather than by their container bytes.
std::vector<std::string> frame_hashes(const std::string& video) {
    ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-v", "error", "-i", video, "-map", "0:v", "-f", "framemd5", "-"}, {});
    EXPECT_EQ(ffmpeg.wait_for_exit(120s), 0) << ffmpeg.err();
    std::vector<std::string> hashes;
    std::istringstream lines(ffmpeg.out());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

std::string probe(const std::string& video, const std::string& entries) {
    ChildProcess ffprobe({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries", entries, "-of",
                          "default=noprint_wrappers=1", video},
                         {});
    EXPECT_EQ(ffprobe.wait_for_exit(120s), 0) << ffprobe.err();
    return ffprobe.out();
}

// Each path in full, as the capture prints it, one a line.
std::string printed_paths(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) text += fs::weakly_canonical(p).string() + "\n";
    return text;
}

std::vector<std::byte> read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

struct Picture {
    double pink = 0.0;        // lit flamingo pixels
    double pink_spread = 0.0; // leftmost to rightmost pink column, of the width
    double dark = 0.0;
};

Picture look_at(const std::string& png) {
    const auto image = orvel::texture::ImageTexture::from_data(read_file(png));
    const auto& rgba = std::get<std::vector<std::uint8_t>>(image.pixels);
    Picture picture;
    std::uint32_t left = image.width;
    std::uint32_t right = 0;
    std::size_t pink = 0;
    std::size_t dark = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t{y} * image.width + x) * 4];
            if (p[0] >= 64 && p[0] >= p[1] + 20) {
                ++pink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (p[0] <= 2 && p[1] <= 2 && p[2] <= 2) ++dark;
        }
    }
    const double total = static_cast<double>(image.width) * image.height;
    picture.pink = static_cast<double>(pink) / total;
    picture.dark = static_cast<double>(dark) / total;
    picture.pink_spread = right >= left ? static_cast<double>(right - left) / image.width : 0.0;
    return picture;
}

TEST_F(Capture, TwoSecondsOfVideoWithSoundSameFramesForTheSameSeed) {
    ASSERT_EQ(capture({"--size", "320x180", "--fps", "30", "--from", "20", "--to", "22", "--quiet", path("a.mp4")}), 0);
    ASSERT_EQ(capture({"--size", "320x180", "--fps", "30", "--from", "20", "--to", "22", "--quiet", path("b.mp4")}), 0);

    const std::string video = probe(path("a.mp4"), "stream=codec_type,nb_read_frames:format=duration");
    EXPECT_NE(video.find("codec_type=video\nnb_read_frames=60"), std::string::npos) << video;
    EXPECT_NE(video.find("codec_type=audio"), std::string::npos) << video;
    const auto at = video.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(video.substr(at + 9)), 2.0, 1.0 / 30.0) << video;

    const auto first = frame_hashes(path("a.mp4"));
    EXPECT_EQ(first.size(), 60U);
    EXPECT_EQ(first, frame_hashes(path("b.mp4")));
    // Nothing left beside the outputs: no scratch video, no track.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp4", "b.mp4"}));
}

// Stills show what the timeline promises at their music times, and a still
// is exactly the frame the frame-by-frame path writes at that time.
TEST_F(Capture, StillsShowTheTimelineAndEqualTheSameFrameOfAFullRender) {
    ASSERT_EQ(capture({"--size", "320x180", "--quiet", "--still", "10=" + path("two.png"), "--still",
                       "25=" + path("row.png"), "--still", "45=" + path("rings.png")}),
              0);
    const Picture two = look_at(path("two.png"));
    const Picture row = look_at(path("row.png"));
    const Picture rings = look_at(path("rings.png"));
    EXPECT_GT(two.pink, 0.005);
    EXPECT_LT(two.pink_spread, 0.25) << "two flamingos together at the centre";
    EXPECT_GT(row.pink_spread, 0.3) << "the row of seven";
    EXPECT_GT(rings.pink, 0.1) << "the rings fill the view";
    EXPECT_LT(two.dark + row.dark, 0.05) << "sky behind, not black";

    // The same moment inside a run of PNG frames from 44.9 s, where six
    // frames were drawn before it (the still drew none): frame 6 is 45 s.
    // (Named with a trailing slash, as shells complete a directory.)
    ASSERT_EQ(capture({"--size", "320x180", "--quiet", "--from", "44.9", "--to", "45.05", path("frames") + "/"}), 0);
    EXPECT_EQ(read_file(path("frames/frame_000006.png")), read_file(path("rings.png")));
    EXPECT_NE(read_file(path("frames/frame_000005.png")), read_file(path("rings.png")));
    EXPECT_TRUE(fs::exists(path("frames/frame_000008.png")));
    EXPECT_FALSE(fs::exists(path("frames/frame_000009.png")));
}

// The share of pixels whose colour differs by more than 16 levels in any
// channel between two PNGs of the same size.
double share_differing(const std::string& png_a, const std::string& png_b) {
    const auto a = orvel::texture::ImageTexture::from_data(read_file(png_a));
    const auto b = orvel::texture::ImageTexture::from_data(read_file(png_b));
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    const auto& rgba_a = std::get<std::vector<std::uint8_t>>(a.pixels);
    const auto& rgba_b = std::get<std::vector<std::uint8_t>>(b.pixels);
    if (rgba_a.size() != rgba_b.size()) return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < rgba_a.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int{rgba_a[i + c]} - int{rgba_b[i + c]}) > 16) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(rgba_a.size() / 4);
}

// The synthetic clock puts every frame where the music says, whatever the
// rate: stills at the same music time from 7 and 240 frames/s agree up to
// float rounding, which moves an edge by a fraction of a pixel here and
// there. At 320x180 that was no pixel at 10 s, 0.2 % at 45 s and 0.3 % at
// 80 s; turning the rings by the pulse sampled once a frame gave 62 % and
// 53 %, and a first frame turning by a delta of its own 1.3 % at 10 s.
TEST_F(Capture, TheSameMusicTimeGivesTheSamePictureAtAnyRate) {
    const struct {
        const char* seconds;
        double most_differing;
    } stills[] = {{"10", 0.001}, {"45", 0.01}, {"80", 0.01}};
    auto still = [&](const char* fps, const char* seconds) { return path(std::string(seconds) + "s_" + fps + ".png"); };
    for (const char* fps : {"7", "240"}) {
        std::vector<std::string> arguments{"--size", "320x180", "--fps", fps, "--quiet"};
        for (const auto& s : stills) {
            arguments.push_back("--still");
            arguments.push_back(std::string(s.seconds) + "=" + still(fps, s.seconds));
        }
        ASSERT_EQ(capture(arguments), 0) << fps << " frames/s";
    }
    for (const auto& s : stills) {
        EXPECT_GT(look_at(still("240", s.seconds)).pink, 0.01) << "flamingos in view at " << s.seconds << " s";
        EXPECT_LT(share_differing(still("7", s.seconds), still("240", s.seconds)), s.most_differing)
            << "at " << s.seconds << " s";
    }
}

// The mean difference of the colour channels of two PNGs of the same size,
// in levels.
double mean_difference(const std::string& png_a, const std::string& png_b) {
    const auto a = orvel::texture::ImageTexture::from_data(read_file(png_a));
    const auto b = orvel::texture::ImageTexture::from_data(read_file(png_b));
    const auto& rgba_a = std::get<std::vector<std::uint8_t>>(a.pixels);
    const auto& rgba_b = std::get<std::vector<std::uint8_t>>(b.pixels);
    EXPECT_EQ(rgba_a.size(), rgba_b.size());
    if (rgba_a.size() != rgba_b.size() || rgba_a.empty()) return 255.0;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < rgba_a.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            sum += static_cast<std::uint64_t>(std::abs(int{rgba_a[i + c]} - int{rgba_b[i + c]}));
    }
    return static_cast<double>(sum) / static_cast<double>(rgba_a.size() / 4 * 3);
}

// The video shows the picture the stills show, upright, in its colours and
// at its moment: a frame of the rings and the still of the same run there
// differ by 9 levels on average at 320x180 (the encoding softens the many
// thin edges), the same frame upside down by 60, with its colour planes
// swapped by 62, the frame before by 45.
TEST_F(Capture, TheVideoShowsThePictureOfTheStills) {
    ASSERT_EQ(capture({"--size", "320x180", "--fps", "30", "--from", "40", "--to", "41", "--quiet", "--still",
                       "40.5=" + path("still.png"), path("video.mp4")}),
              0);
    const struct {
        const char* name;
        const char* filter; // frame 15 is 40.5 s
        bool alike;
    } frames[] = {
        {"frame.png", "select=eq(n\\,15)", true},
        {"flipped.png", "select=eq(n\\,15),vflip", false},
        {"swapped.png", "select=eq(n\\,15),shuffleplanes=0:2:1", false},
        {"before.png", "select=eq(n\\,14)", false},
    };
    for (const auto& f : frames) {
        ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-v", "error", "-i", path("video.mp4"), "-vf", f.filter, "-frames:v",
                             "1", "-pix_fmt", "rgba", path(f.name)},
                            {});
        ASSERT_EQ(ffmpeg.wait_for_exit(120s), 0) << ffmpeg.err();
        const double difference = mean_difference(path(f.name), path("still.png"));
        if (f.alike) {
            EXPECT_LT(difference, 20.0) << f.name;
        } else {
            EXPECT_GT(difference, 30.0) << f.name;
        }
    }
}

// Every section of the show drawn on a debug context: the driver reports no
// error and nothing of high severity. (GlDebugOutput, a desktop test, shows
// that a call the driver refuses does end the capture.)
TEST_F(Capture, EverySectionDrawsWithoutAnErrorOnADebugContext) {
    const struct {
        const char* seconds;
        const char* section;
    } sections[] = {
        {"1", "black before the first beat"}, {"10", "two flamingos"}, {"24", "the row"},  {"40", "the rings"},
        {"70", "the camera jumps"},           {"93", "one flamingo"},  {"98", "the fade"}, {"103", "black after it"},
    };
    std::vector<std::string> arguments{"--size", "160x90", "--fps", "10", "--quiet", "--gl-debug"};
    for (const auto& s : sections) {
        arguments.push_back("--still");
        arguments.push_back(std::string(s.seconds) + "=" + path(std::string(s.seconds) + ".png"));
    }
    std::string err;
    EXPECT_EQ(capture(arguments, &err), 0) << err;
    EXPECT_EQ(err, "");
    for (const auto& s : sections) {
        EXPECT_TRUE(fs::exists(path(std::string(s.seconds) + ".png"))) << s.section;
    }
}

// With --print-outputs the capture names on standard output, one a line,
// each file it wrote, in full: what scripts/capture passes on. Without it,
// standard output stays empty.
TEST_F(Capture, PrintsEachOutputItWrote) {
    const std::vector<std::string> run{
        ORVEL_CAPTURE_BINARY, "--size", "64x36", "--fps", "10", "--from", "1", "--to", "1.2", "--quiet"};
    const std::vector<std::string> files{"--still", "5=" + path("still.png"), "--contact-sheet", path("sheet.png"),
                                         "--trace", path("trace.json")};
    const struct {
        const char* name;
        std::vector<std::string> more;
        std::string out;
    } cases[] = {
        {"silent", {path("quiet")}, ""},
        {"printed",
         {"--print-outputs", path("frames") + "/"},
         printed_paths({path("frames"), path("still.png"), path("sheet.png"), path("trace.json")})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), files.begin(), files.end());
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        ChildProcess process(arguments, {});
        ASSERT_EQ(process.wait_for_exit(300s), 0) << c.name << ": " << process.err();
        EXPECT_EQ(process.out(), c.out) << c.name;
        for (const char* name : {"still.png", "sheet.png", "trace.json"}) {
            EXPECT_TRUE(fs::exists(path(name))) << c.name << ": " << name;
        }
    }
    EXPECT_TRUE(fs::exists(path("frames/frame_000001.png")));
}

TEST_F(Capture, BadCommandLinesStopWithStatusTwoAndOneLine) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--frobnicate", "out.mp4"}, "orvel-capture: unknown option --frobnicate"},
        {{"--size", "1919x1080", "out.mp4"},
         "orvel-capture: --size wants WxH with even numbers from 16 to 8192, got 1919x1080"},
        {{"--fps", "0", "out.mp4"}, "orvel-capture: --fps wants a whole number from 1 to 240, got 0"},
        {{"--from", "50", "--to", "20", "out.mp4"}, "orvel-capture: --from must be before --to (got 50 and 20)"},
        {{"--to", "200", "out.mp4"}, "orvel-capture: --to 200 is outside the run (0 to 105 s)"},
        {{}, "orvel-capture: no OUTPUT given (or use --still / --contact-sheet)"},
        {{"--from", "10", "--to", "10.005", "out.mp4"},
         "orvel-capture: --from 10 and --to 10.005 are less than one frame apart at 60 frames/s"},
        {{"/nonexistent/dir/out.mp4"},
         "orvel-capture: cannot write /nonexistent/dir/out.mp4: /nonexistent/dir: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(capture(c.arguments, &err), 2) << c.message;
        EXPECT_EQ(err.substr(0, err.find('\n')), c.message);
    }
}

// A failed or interrupted capture leaves OUTPUT as it was and no scratch
// files beside it.
TEST_F(Capture, OutputIsUntouchedWhenTheRunFails) {
    const std::string output = path("kept.mp4");
    std::ofstream(output) << "an earlier video";
    auto untouched = [&](const char* what) {
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "an earlier video") << what;
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path(), fs::path(output)) << what << ": left behind";
        }
    };

    std::string err;
    EXPECT_EQ(capture({"--size", "320x180", "--quiet", "--to", "2", output}, &err, {{"PATH", "/nonexistent"}}), 1);
    EXPECT_NE(err.find("ffmpeg is not on PATH"), std::string::npos) << err;
    untouched("no encoder");

    // An encoder that gives up: its last words and a failure status.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho 'no space left for frames' >&2\nexit 3\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    EXPECT_EQ(capture({"--size", "320x180", "--quiet", "--to", "2", output}, &err, {{"PATH", bin.string()}}), 1);
    EXPECT_NE(err.find("ffmpeg"), std::string::npos) << err;
    EXPECT_NE(err.find("exited with status 3"), std::string::npos) << err;
    EXPECT_NE(err.find("no space left for frames"), std::string::npos) << err;
    fs::remove_all(bin);
    untouched("a failing encoder");

    // A still already written when Ctrl-C comes goes too: the interruption
    // waits until the still is there (it is written whole, under a scratch
    // name first), while most of the video is still to come.
    ChildProcess interrupted({ORVEL_CAPTURE_BINARY, "--size", "320x180", "--quiet", "--from", "40", "--to", "100",
                              "--still", "40.1=" + path("early.png"), output},
                             {});
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(path("early.png")) && std::chrono::steady_clock::now() < deadline) {
        if (interrupted.wait_for_exit(20ms).has_value()) break;
    }
    ASSERT_TRUE(fs::exists(path("early.png"))) << "the still was never written: " << interrupted.err();
    interrupted.interrupt();
    const auto status = interrupted.wait_for_exit(60s);
    ASSERT_TRUE(status.has_value()) << "no exit after Ctrl-C";
    EXPECT_EQ(*status, 128 + SIGINT) << interrupted.err();
    untouched("Ctrl-C");
}

} // namespace
