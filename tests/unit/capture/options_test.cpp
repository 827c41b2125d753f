/*
 * Tests parse_options, which turns argument strings into a CaptureOptions or a one-line error
 * prefixed "orvel-capture: ". It also tests output_kind, usage() and version_line(). Accepted
 * cases compare whole structs built with designated initializers, so every field not named must
 * keep its CaptureOptions{} default. Rejected cases compare the exact message. The remaining tests
 * check that the usage names each option and shows the defaults in force, and that the version
 * line has the expected shape.
 */
#include "capture/options.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using orvel::capture::CaptureOptions;
using orvel::capture::output_kind;
using orvel::capture::OutputKind;
using orvel::capture::parse_options;
using orvel::capture::Still;
using Arguments = std::vector<std::string_view>;

// Brackets each argument so empty strings and spaces show in failure output; {"a", ""} gives " [a]
// []".
std::string joined(const Arguments& arguments) {
    std::string text;
    for (const std::string_view argument : arguments) {
        text += " [";
        text += argument;
        text += "]";
    }
    return text;
}

// The accepted lines pin these rules. A value may follow as the next argument or after '='. A
// later value replaces an earlier one. OUTPUT may sit among options, and after "--" it may start
// with a dash. --help and --version skip every other check, and --help wins. The "whole run spelt
// out" case equals the defaults, so --from defaults to 0 and --to to 105.
TEST(CaptureOptions, AcceptedCommandLines) {
    const struct {
        const char* name;
        Arguments arguments;
        // With --film-by-default and no OUTPUT, the output is named from height and rate, 1280x720
        // at 30 giving orvel-720p30.mp4. A still given instead leaves output empty.
        CaptureOptions expected;
    } cases[] = {
        {"defaults with a video", {"out.mp4"}, {.output = "out.mp4"}},
        {"every option, values apart",
         {"--size", "1280x720", "--fps", "30", "--from", "12.5", "--to", "20", "--seed", "4294967295", "--trace",
          "t.json", "--contact-sheet", "sheet.png", "--quiet", "--gl-debug", "frames"},
         {.width = 1280,
          .height = 720,
          .fps = 30,
          .from = 12.5,
          .to = 20.0,
          .seed = 4294967295U,
          .contact_sheet = "sheet.png",
          .trace = "t.json",
          .output = "frames",
          .quiet = true,
          .gl_debug = true}},
        {"every option, values after equals",
         {"--size=1280x720", "--fps=30", "--from=12.5", "--to=20", "--seed=0", "--trace=t.json",
          "--contact-sheet=sheet.png", "--quiet", "frames"},
         {.width = 1280,
          .height = 720,
          .fps = 30,
          .from = 12.5,
          .to = 20.0,
          .seed = 0,
          .contact_sheet = "sheet.png",
          .trace = "t.json",
          .output = "frames",
          .quiet = true}},
        {"smallest and largest sides",
         {"--size", "16x8192", "o.mp4"},
         {.width = 16, .height = 8192, .output = "o.mp4"}},
        {"slowest rate", {"--fps", "1", "o.mp4"}, {.fps = 1, .output = "o.mp4"}},
        {"fastest rate", {"--fps", "240", "o.mp4"}, {.fps = 240, .output = "o.mp4"}},
        {"the whole run spelt out", {"--from", "0", "--to", "105", "o.mp4"}, {.output = "o.mp4"}},
        {"other ways to write a decimal",
         {"--from", "1e1", "--to", "010.25", "o.mp4"},
         {.from = 10.0, .to = 10.25, .output = "o.mp4"}},
        {"stills alone, in the order given",
         {"--still", "104.5=late.png", "--still=0=first.png", "--still", "3=a=b.png"},
         {.stills = {Still{104.5, "late.png"}, Still{0.0, "first.png"}, Still{3.0, "a=b.png"}}}},
        {"stills need not lie between --from and --to",
         {"--from", "10", "--to", "20", "--still", "50=s.png", "o.mp4"},
         {.from = 10.0, .to = 20.0, .stills = {Still{50.0, "s.png"}}, .output = "o.mp4"}},
        {"contact sheet alone", {"--contact-sheet", "sheet.PNG"}, {.contact_sheet = "sheet.PNG"}},
        {"OUTPUT between options",
         {"--fps", "50", "clip.mp4", "--quiet"},
         {.fps = 50, .output = "clip.mp4", .quiet = true}},
        {"an upper-case video extension", {"CLIP.MP4"}, {.output = "CLIP.MP4"}},
        {"a directory with dots in its path", {"runs/v1.2/frames"}, {.output = "runs/v1.2/frames"}},
        {"a directory with an unrelated extension", {"frames.d"}, {.output = "frames.d"}},
        {"a later value replaces an earlier one",
         {"--fps", "30", "--fps", "50", "o.mp4"},
         {.fps = 50, .output = "o.mp4"}},
        {"OUTPUT after -- may start with a dash", {"--quiet", "--", "-frames"}, {.output = "-frames", .quiet = true}},
        {"paths written printed", {"--print-outputs", "o.mp4"}, {.output = "o.mp4", .print_outputs = true}},
        {"the film by default, named by its size and rate",
         {"--film-by-default", "--size", "1280x720", "--fps", "30"},
         {.width = 1280, .height = 720, .fps = 30, .output = "orvel-720p30.mp4", .film_by_default = true}},
        {"an OUTPUT given instead of the film", {"--film-by-default", "a"}, {.output = "a", .film_by_default = true}},
        {"a still instead of the film",
         {"--film-by-default", "--still", "5=s.png"},
         {.stills = {Still{5.0, "s.png"}}, .film_by_default = true}},
        {"--help alone", {"--help"}, {.help = true}},
        {"--help skips every other check", {"--frobnicate", "--fps", "0", "a.mkv", "--help"}, {.help = true}},
        {"--version skips every other check", {"--frobnicate", "a.mkv", "--version"}, {.version = true}},
        {"--help wins over --version", {"--version", "--help"}, {.help = true}},
        {"--version after -- is an OUTPUT", {"--", "--version"}, {.output = "--version"}},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_options(c.arguments);
        // Asserting success first shows the parser's error for a line that should pass, and skips
        // the struct comparison.
        ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.name << ":" << joined(c.arguments);
    }
}

// The rejections pin the ranges. Sides must be even, from 16 to 8192, joined by a lower-case 'x'.
// The rate is a whole number from 1 to 240, and the seed must fit 0 to 4294967295. Times are
// finite decimals with no unit, within 0 to 105, and --from must be strictly below --to. A still
// must be at least 0 and below 105, unlike --to, which may be 105. An argument starting with "--",
// or an empty value after '=', counts as a missing value.
TEST(CaptureOptions, RejectedCommandLinesSayWhatIsWrong) {
    const struct {
        const char* name;
        Arguments arguments;
        const char* message;
    } cases[] = {
        {"unknown option", {"--frobnicate", "o.mp4"}, "unknown option --frobnicate"},
        {"unknown option with a value", {"--frobnicate=3", "o.mp4"}, "unknown option --frobnicate"},
        {"single-dash option", {"-q", "o.mp4"}, "unknown option -q"},
        {"odd width",
         {"--size", "1919x1080", "o.mp4"},
         "--size wants WxH with even numbers from 16 to 8192, got 1919x1080"},
        {"side too small",
         {"--size=14x720", "o.mp4"},
         "--size wants WxH with even numbers from 16 to 8192, got 14x720"},
        {"side too large",
         {"--size", "1280x8194", "o.mp4"},
         "--size wants WxH with even numbers from 16 to 8192, got 1280x8194"},
        {"no height", {"--size", "1280x", "o.mp4"}, "--size wants WxH with even numbers from 16 to 8192, got 1280x"},
        {"capital X",
         {"--size", "1280X720", "o.mp4"},
         "--size wants WxH with even numbers from 16 to 8192, got 1280X720"},
        {"trailing characters after the size",
         {"--size", "1280x720p", "o.mp4"},
         "--size wants WxH with even numbers from 16 to 8192, got 1280x720p"},
        {"zero rate", {"--fps", "0", "o.mp4"}, "--fps wants a whole number from 1 to 240, got 0"},
        {"rate too high", {"--fps", "241", "o.mp4"}, "--fps wants a whole number from 1 to 240, got 241"},
        {"fractional rate", {"--fps", "29.97", "o.mp4"}, "--fps wants a whole number from 1 to 240, got 29.97"},
        {"negative rate", {"--fps=-30", "o.mp4"}, "--fps wants a whole number from 1 to 240, got -30"},
        {"end past the run", {"--to", "200", "o.mp4"}, "--to 200 is outside the run (0 to 105 s)"},
        {"negative start", {"--from", "-1", "o.mp4"}, "--from -1 is outside the run (0 to 105 s)"},
        {"start not a number", {"--from", "nan", "o.mp4"}, "--from wants a time in seconds, got nan"},
        {"infinite end", {"--to", "inf", "o.mp4"}, "--to wants a time in seconds, got inf"},
        {"unit after the time", {"--from", "12.5s", "o.mp4"}, "--from wants a time in seconds, got 12.5s"},
        {"start after end", {"--from", "50", "--to", "20", "o.mp4"}, "--from must be before --to (got 50 and 20)"},
        {"start at the default end", {"--from", "105", "o.mp4"}, "--from must be before --to (got 105 and 105)"},
        {"seed too large",
         {"--seed", "4294967296", "o.mp4"},
         "--seed wants a whole number from 0 to 4294967295, got 4294967296"},
        {"still without a file", {"--still", "12", "o.mp4"}, "--still wants SECONDS=FILE.png, got 12"},
        {"still with an empty file", {"--still", "12=", "o.mp4"}, "--still wants SECONDS=FILE.png, got 12="},
        {"still without a time", {"--still", "=a.png"}, "--still wants SECONDS=FILE.png, got =a.png"},
        {"still time not a number", {"--still", "noon=a.png"}, "--still wants SECONDS=FILE.png, got noon=a.png"},
        {"still that is not a PNG", {"--still", "12=a.jpg"}, "--still wants SECONDS=FILE.png, got 12=a.jpg"},
        {"still past the run", {"--still", "300=a.png"}, "--still 300 is outside the run (0 to 105 s)"},
        {"still at the very end", {"--still=105=a.png"}, "--still 105 is outside the run (0 to 105 s)"},
        {"still before the run", {"--still", "-0.5=a.png"}, "--still -0.5 is outside the run (0 to 105 s)"},
        {"contact sheet that is not a PNG",
         {"--contact-sheet", "sheet.jpg"},
         "--contact-sheet wants FILE.png, got sheet.jpg"},
        {"value missing at the end", {"o.mp4", "--fps"}, "--fps needs a value"},
        {"an option where the value should be", {"--trace", "--quiet", "o.mp4"}, "--trace needs a value"},
        {"empty value after equals", {"--trace=", "o.mp4"}, "--trace needs a value"},
        {"value given to a flag", {"--quiet=yes", "o.mp4"}, "--quiet takes no value"},
        {"value given to --gl-debug", {"--gl-debug=1", "o.mp4"}, "--gl-debug takes no value"},
        {"another video format", {"a.mkv"}, "OUTPUT must end in .mp4 or name a directory"},
        {"a single image", {"frame.PNG"}, "OUTPUT must end in .mp4 or name a directory"},
        {"an empty OUTPUT", {""}, "OUTPUT must end in .mp4 or name a directory"},
        {"two outputs", {"a.mp4", "--quiet", "b.mp4"}, "more than one OUTPUT: a.mp4 and b.mp4"},
        {"nothing at all", {}, "no OUTPUT given (or use --still / --contact-sheet)"},
        {"options but nothing to write",
         {"--fps", "30", "--trace", "t.json"},
         "no OUTPUT given (or use --still / --contact-sheet)"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_options(c.arguments);
        // joined() shows exactly which arguments were wrongly accepted.
        ASSERT_FALSE(parsed.has_value()) << c.name << ":" << joined(c.arguments);
        EXPECT_EQ(parsed.error(), std::string("orvel-capture: ") + c.message) << c.name;
        // No newline is allowed anywhere in a message, so each prints as a single line.
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos) << c.name;
    }
}

// A final ".mp4" in any letter case makes a video; "frames.mp4/" and "v1.mp4.d" show that a
// trailing slash or any later suffix makes a directory instead.
TEST(CaptureOptions, OutputKindFollowsTheExtension) {
    const struct {
        std::string_view output;
        OutputKind kind;
    } cases[] = {
        {"out.mp4", OutputKind::Video},         {"dir/OUT.Mp4", OutputKind::Video},
        {"frames", OutputKind::PngDirectory},   {"frames.mp4/", OutputKind::PngDirectory},
        {"v1.mp4.d", OutputKind::PngDirectory},
    };
    for (const auto& c : cases) EXPECT_EQ(output_kind(c.output), c.kind) << c.output;
}

TEST(CaptureOptions, UsageNamesEveryOption) {
    const std::string text = orvel::capture::usage();
    for (const std::string_view option :
         {"OUTPUT", "--size WxH", "--fps N", "--from SECONDS", "--to SECONDS", "--seed N", "--still SECONDS=FILE.png",
          "--contact-sheet FILE.png", "--trace FILE.json", "--quiet", "--gl-debug", "--print-outputs",
          "--film-by-default", "--help", "--version"}) {
        // Each option is looked up together with its placeholder, so the usage must show "--fps N"
        // in that form, not only the bare option name.
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

TEST(CaptureOptions, VersionIsOneLineWithTheProjectsVersion) {
    const std::string line = orvel::capture::version_line();
    const std::string_view prefix = "orvel-capture ";
    ASSERT_TRUE(line.starts_with(prefix) && line.ends_with('\n')) << line;
    // Removes the prefix and the final newline, leaving only the version text, which may hold only
    // digits and exactly two dots.
    const std::string version = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    int dots = 0;
    for (const char c : version) {
        if (c == '.') ++dots;
        EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9')) << line;
    }
    EXPECT_EQ(dots, 2) << line;
}

// The usage takes its defaults from CaptureOptions{}, not from a copy of them.
TEST(CaptureOptions, UsageShowsTheDefaultsInForce) {
    // Each fragment is built from CaptureOptions{} with fmt, so changing a default needs no edit
    // here, while a usage that hard-codes the old number fails. The spacing in each fragment must
    // match the usage's column layout exactly.
    const CaptureOptions defaults;
    const std::string text = orvel::capture::usage();
    for (const std::string& shown :
         {fmt::format("WxH                frame size, default {}x{} (", defaults.width, defaults.height),
          fmt::format("N                   frames per second, default {} (", defaults.fps),
          fmt::format("SECONDS            where the capture starts, default {} (", defaults.from),
          fmt::format("SECONDS              where it ends, default {}\n", defaults.to),
          fmt::format("N                  the random seed, default {}\n", defaults.seed),
          fmt::format("(orvel-{}p{}.mp4)\n", defaults.height, defaults.fps)}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
}

} // namespace
