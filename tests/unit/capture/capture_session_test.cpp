#include "capture/command.hpp"
#include "main/entry.hpp"
#include "support/demo_driver.hpp"
#include "support/fake_glfw.hpp"
#include "support/forked.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Whole captures without a display: the scripted GLFW hands out the recording
// GL fake as the context's functions, a fake driver answers the demo's
// set-up and the read-back's mappings, and a stand-in on PATH plays the
// encoder. Each run is a forked child, as the program is a process.
namespace {

namespace fs = std::filesystem;
using orvel::testing::FakeDriver;
using orvel::testing::FakeGl;
using orvel::testing::FakeGlfw;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 36;

// A directory for the outputs, with `ffmpeg_script` as the encoder on a PATH
// of its own (none when it is empty).
class Place {
public:
    explicit Place(std::string_view ffmpeg_script) {
        fs::create_directories(bin_);
        if (ffmpeg_script.empty()) return;
        std::ofstream(bin_ / "ffmpeg") << ffmpeg_script;
        fs::permissions(bin_ / "ffmpeg", fs::perms::owner_all);
    }
    ~Place() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    [[nodiscard]] std::string at(std::string_view name) const { return (dir_ / name).string(); }
    [[nodiscard]] std::string dir() const { return dir_.string(); }
    [[nodiscard]] std::string path() const { return bin_.string(); }

    // What the run left in the directory, the encoder's but not counted.
    [[nodiscard]] std::vector<std::string> contents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path() != bin_) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path dir_ = fs::temp_directory_path() / ("orvel-capture-session-" + std::to_string(::getpid()));
    fs::path bin_ = dir_ / "bin";
};

// orvel-capture with `arguments` in a forked child, as its main runs it, on
// the fake driver; `script` prepares the fakes. After the program, the child
// lists the clears and read-backs it made on standard error, below a marker
// line, so the test can count what was drawn.
constexpr std::string_view calls_marker = "-- GL calls --\n";

struct CaptureRun {
    orvel::testing::ForkedOutcome outcome;
    std::vector<std::string> calls;
};

CaptureRun capture(const Place& place, const std::vector<std::string_view>& arguments,
                   void (*script)(FakeGlfw&) = nullptr) {
    const auto outcome = orvel::testing::run_forked([&] {
        ::setenv("PATH", place.path().c_str(), 1);
        FakeGlfw glfw;
        if (script != nullptr) script(glfw);
        FakeDriver driver({{"u_Albedo", 1, orvel::opengl::gl_enum::SAMPLER_2D}});
        // The read-back's pixel buffers map to a grey frame.
        driver.fake.mapped_stores[orvel::opengl::gl_enum::PIXEL_PACK_BUFFER].assign(std::size_t{width} * height * 4,
                                                                                    std::byte{0x80});
        const int status = orvel::main::run_process([&] { return orvel::capture::run_command(arguments); });
        std::string drawn(calls_marker);
        for (const std::string& call : driver.fake.calls)
            if (call.starts_with("ReadPixels") || call.starts_with("Clear(")) drawn += call + "\n";
        std::fputs(drawn.c_str(), stderr);
        return status;
    });
    CaptureRun run{outcome, {}};
    const std::size_t marker = run.outcome.err.find(calls_marker);
    if (marker == std::string::npos) return run;
    const std::string listed = run.outcome.err.substr(marker + calls_marker.size());
    run.outcome.err.resize(marker);
    for (std::size_t at = 0; at < listed.size();) {
        const std::size_t end = listed.find('\n', at);
        run.calls.push_back(listed.substr(at, end - at));
        at = end + 1;
    }
    return run;
}

std::size_t count_prefixed(const std::vector<std::string>& calls, std::string_view prefix) {
    return static_cast<std::size_t>(
        std::ranges::count_if(calls, [&](const std::string& call) { return call.starts_with(prefix); }));
}

// A PNG's size from its header.
std::array<std::uint32_t, 2> png_size(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto big_endian = [&](std::size_t at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 |
               std::uint32_t{head[at + 3]};
    };
    return {big_endian(16), big_endian(20)};
}

constexpr std::string_view silent_encoder = "#!/bin/sh\nexec /bin/cat > /dev/null\n";

TEST(CaptureSession, StillsAloneDrawOnlyTheirFramesAndWriteThem) {
    const Place place(silent_encoder);
    const std::string first = place.at("a.png");
    const std::string second = place.at("b.png");
    const std::string still_a = "1=" + first;
    const std::string still_b = "2.5=" + second;
    const CaptureRun run = capture(place, {"--quiet", "--size", "64x36", "--still", still_a, "--still", still_b});

    EXPECT_EQ(run.outcome.exit_code, 0);
    EXPECT_EQ(run.outcome.err, "");
    EXPECT_THAT(place.contents(), UnorderedElementsAre("a.png", "b.png"));
    EXPECT_EQ(png_size(first), (std::array<std::uint32_t, 2>{width, height}));
    EXPECT_EQ(png_size(second), (std::array<std::uint32_t, 2>{width, height}));
    // Two frames drawn and read back; the 149 on the way only simulated.
    EXPECT_EQ(count_prefixed(run.calls, "Clear("), 2U);
    EXPECT_EQ(count_prefixed(run.calls, "ReadPixels"), 2U);
}

TEST(CaptureSession, AnEncoderThatFailsEndsTheRunWithItsLastWordsAndKeepsNothing) {
    const Place place("#!/bin/sh\necho 'no such codec' >&2\nexit 3\n");
    const std::string output = place.at("clip.mp4");
    const std::string still = "0.5=" + place.at("still.png");
    const CaptureRun run = capture(place, {"--quiet", "--size", "64x36", "--to", "1", "--still", still, output});

    EXPECT_EQ(run.outcome.exit_code, 1);
    EXPECT_THAT(run.outcome.err, ::testing::StartsWith("orvel-capture: ffmpeg "));
    EXPECT_THAT(run.outcome.err, ::testing::HasSubstr("exited with status 3"));
    EXPECT_THAT(run.outcome.err, ::testing::HasSubstr("no such codec"));
    EXPECT_THAT(place.contents(), IsEmpty()) << "neither the video, the still nor a scratch file";
}

TEST(CaptureSession, AnInterruptionKeepsNothingAndEndsByItsSignal) {
    const Place place(silent_encoder);
    const std::string output = place.at("clip.mp4");
    const std::string still = "0.5=" + place.at("still.png");
    // The signal arrives while the context is made, before the first frame.
    const CaptureRun run = capture(place, {"--quiet", "--size", "64x36", "--to", "1", "--still", still, output},
                                   [](FakeGlfw& glfw) { glfw.on_create_window = [] { (void)::raise(SIGTERM); }; });

    EXPECT_EQ(run.outcome.signal, SIGTERM);
    EXPECT_EQ(run.outcome.err, "orvel-capture: interrupted; nothing was kept\n");
    EXPECT_THAT(place.contents(), IsEmpty());
}

// Every destination is checked before the first one makes a file or starts
// the encoder, and one that cannot be prepared ends the run before the first
// frame. Either way the line names that destination and nothing new is left
// beside what was there.
TEST(CaptureSession, ADestinationRefusedBeforeTheFirstFrameIsNamedAndLeavesNothing) {
    const struct {
        const char* name;
        std::string_view encoder;
        std::vector<std::string> arguments; // "@" stands for the place's directory
        int status;
        std::string message;
    } cases[] = {
        {"a contact sheet nowhere, after a video",
         silent_encoder,
         {"--to", "1", "--contact-sheet", "@/none/sheet.png", "@/clip.mp4"},
         2,
         "cannot write @/none/sheet.png: @/none: No such file or directory"},
        {"a trace nowhere, after PNG frames and a still",
         silent_encoder,
         {"--to", "1", "--still", "0.5=@/still.png", "--trace", "@/none/t.json", "@/frames"},
         2,
         "cannot write @/none/t.json: @/none: No such file or directory"},
        {"the second of two stills nowhere",
         silent_encoder,
         {"--still", "0.5=@/a.png", "--still", "1=@/none/b.png"},
         2,
         "cannot write @/none/b.png: @/none: No such file or directory"},
        {"a frame directory already in use, with a still",
         silent_encoder,
         {"--to", "1", "--still", "0.5=@/still.png", "@/full"},
         2,
         "@/full exists and is not an empty directory; frames go into a new or empty one"},
        {"no encoder and a contact sheet nowhere: every destination is checked before the video is prepared",
         "",
         {"--to", "1", "--contact-sheet", "@/none/sheet.png", "@/clip.mp4"},
         2,
         "cannot write @/none/sheet.png: @/none: No such file or directory"},
        {"no encoder for the video, with a contact sheet and a trace",
         "",
         {"--to", "1", "--contact-sheet", "@/sheet.png", "--trace", "@/t.json", "@/clip.mp4"},
         1,
         "ffmpeg is not on PATH; install it (Debian: apt install ffmpeg, or scripts/install-deps), or write PNG "
         "frames to a directory instead"},
    };
    const auto placed = [](const Place& place, std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            text.replace(at, 1, place.dir());
        }
        return text;
    };
    for (const auto& c : cases) {
        const Place place(c.encoder);
        fs::create_directories(place.at("full"));
        std::ofstream(place.at("full/frame_000000.png")) << "an earlier frame";
        std::vector<std::string> arguments{"--quiet", "--size", "64x36"};
        for (const std::string& argument : c.arguments) arguments.push_back(placed(place, argument));
        const CaptureRun run = capture(place, {arguments.begin(), arguments.end()});

        EXPECT_EQ(run.outcome.exit_code, c.status) << c.name;
        EXPECT_EQ(run.outcome.err, "orvel-capture: " + placed(place, c.message) + "\n") << c.name;
        EXPECT_THAT(place.contents(), UnorderedElementsAre("full")) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(place.at("full")), fs::directory_iterator()), 1) << c.name;
        EXPECT_EQ(count_prefixed(run.calls, "Clear("), 0U) << c.name << ": nothing is drawn";
    }
}

} // namespace
