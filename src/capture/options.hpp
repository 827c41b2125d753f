#pragma once

#include "main/frame_loop.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::capture {

// orvel-capture's exit statuses: 2 for a command line or a destination it
// refuses before drawing anything.
inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

struct Still {
    double seconds = 0.0;
    std::string path;

    bool operator==(const Still&) const = default;
};

struct CaptureOptions {
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    double from = 0.0;
    double to = main::run_seconds; // every rendered instant lies in [0, run_seconds]
    std::uint32_t seed = 1;
    std::vector<Still> stills{};
    std::optional<std::string> contact_sheet{};
    std::optional<std::string> trace{};
    std::optional<std::string> output{};
    bool quiet = false;
    bool gl_debug = false;
    bool print_outputs = false;
    bool film_by_default = false;
    bool help = false;
    bool version = false;

    bool operator==(const CaptureOptions&) const = default;
};

enum class OutputKind { Video, PngDirectory };

// ".mp4" in any letter case is a video; any other path names a directory.
[[nodiscard]] OutputKind output_kind(std::string_view output);

// `arguments` excludes the program name. The error is one line starting with
// "orvel-capture: " that names the offending argument. A later value of the
// same option replaces an earlier one, except --still, which adds a frame.
[[nodiscard]] std::expected<CaptureOptions, std::string> parse_options(std::span<const std::string_view> arguments);

[[nodiscard]] std::string usage();

// "orvel-capture 1.0.0": the version of CMakeLists.txt's project(), one line.
[[nodiscard]] std::string version_line();

} // namespace orvel::capture
