#include "capture/encoder_arguments.hpp"
#include "capture/frame_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using orvel::capture::CaptureOptions;
using orvel::capture::encoder_environment;
using Arguments = std::vector<std::string>;

// An ffmpeg option applies to the input that follows it or, after the last
// input, to the output: the command line falls into these three parts.
enum class Part { Frames, Music, Output };

// The arguments of `part`: up to and including the first "-i", up to and
// including the second, the rest.
Arguments part_of(const Arguments& arguments, Part part) {
    std::array<Arguments, 3> parts;
    std::size_t current = 0;
    for (const std::string& argument : arguments) {
        parts[current].push_back(argument);
        if (current < 2 && parts[current].size() >= 2 && parts[current][parts[current].size() - 2] == "-i") ++current;
    }
    return parts[static_cast<std::size_t>(part)];
}

// The value given to `option` in `part`: nothing when it is absent, the
// marker below when it is given twice.
std::optional<std::string> value_of(const Arguments& arguments, Part part, std::string_view option) {
    const Arguments in_part = part_of(arguments, part);
    std::optional<std::string> found;
    for (std::size_t i = 0; i + 1 < in_part.size(); ++i) {
        if (in_part[i] != option) continue;
        if (found) return "<given twice>";
        found = in_part[i + 1];
    }
    return found;
}

// The command line for a video of `options`, as the capture plans it.
Arguments encoder_arguments(CaptureOptions options, const std::string& music, const std::string& out) {
    options.output = out;
    return orvel::capture::encoder_arguments(orvel::capture::plan_frames(options), options.width, options.height, music,
                                             out);
}

TEST(EncoderArguments, EachOptionReachesItsInputOrTheOutput) {
    const CaptureOptions options{.width = 1920, .height = 1080, .fps = 60, .from = 40.0, .to = 42.0};
    const Arguments arguments = encoder_arguments(options, "/tmp/music.ogg", "/tmp/out.mp4");
    const struct {
        Part part;
        const char* option;
        const char* value; // none: the option is absent
    } cases[] = {
        // Frames as the capture writes them: planar 4:2:0, rows top to bottom.
        {Part::Frames, "-f", "rawvideo"},
        {Part::Frames, "-pix_fmt", "yuv420p"},
        {Part::Frames, "-video_size", "1920x1080"},
        {Part::Frames, "-framerate", "60"},
        {Part::Frames, "-i", "pipe:0"},
        // The reader's queue of raw frames, each megabytes.
        {Part::Frames, "-thread_queue_size", "2"},
        {Part::Music, "-ss", "40.000000"},
        {Part::Music, "-t", "2.000000"},
        {Part::Music, "-i", "/tmp/music.ogg"},
        // The frames come upright and in the encoded format: no filter.
        {Part::Output, "-vf", nullptr},
        {Part::Output, "-c:v", "libx264"},
        {Part::Output, "-preset", "veryfast"},
        {Part::Output, "-crf", "18"},
        // What bounds the frames x264 holds, hence the encoder's memory.
        {Part::Output, "-x264-params", "sliced-threads=1:bframes=0:rc-lookahead=4"},
        {Part::Output, "-pix_fmt", "yuv420p"},
        {Part::Output, "-c:a", "aac"},
        {Part::Output, "-movflags", "+faststart"},
    };
    for (const auto& c : cases) {
        const auto expected = c.value != nullptr ? std::optional<std::string>(c.value) : std::nullopt;
        EXPECT_EQ(value_of(arguments, c.part, c.option), expected)
            << c.option << " in part " << static_cast<int>(c.part);
    }
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.back(), "/tmp/out.mp4");
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 2);
}

TEST(EncoderArguments, TheMusicIsCutToTheWholeFramesOfTheSpan) {
    const struct {
        const char* name;
        CaptureOptions options;
        const char* size;
        const char* rate;
        const char* start;
        const char* length;
    } cases[] = {
        {"the whole run", {}, "1920x1080", "60", "0.000000", "105.000000"},
        {"a span of whole frames",
         {.width = 320, .height = 180, .fps = 30, .from = 20.0, .to = 22.0},
         "320x180",
         "30",
         "20.000000",
         "2.000000"},
        {"a fraction of a frame left out",
         {.fps = 30, .from = 0.0, .to = 10.01},
         "1920x1080",
         "30",
         "0.000000",
         "10.000000"},
        {"rounded up to the nearer frame",
         {.fps = 24, .from = 1.0, .to = 2.03},
         "1920x1080",
         "24",
         "1.000000",
         "1.041667"},
        {"from a fraction of a second",
         {.fps = 10, .from = 12.5, .to = 105.0},
         "1920x1080",
         "10",
         "12.500000",
         "92.500000"},
    };
    for (const auto& c : cases) {
        const Arguments arguments = encoder_arguments(c.options, "m.ogg", "o.mp4");
        EXPECT_EQ(value_of(arguments, Part::Frames, "-video_size"), c.size) << c.name;
        EXPECT_EQ(value_of(arguments, Part::Frames, "-framerate"), c.rate) << c.name;
        EXPECT_EQ(value_of(arguments, Part::Music, "-ss"), c.start) << c.name;
        EXPECT_EQ(value_of(arguments, Part::Music, "-t"), c.length) << c.name;
    }
}

TEST(EncoderArguments, TheEncoderMapsEachRawFrameOnItsOwn) {
    EXPECT_EQ(encoder_environment(), (std::vector<std::string>{"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1048576"}));
}

} // namespace
