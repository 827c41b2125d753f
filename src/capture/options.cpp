#include "capture/options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace orvel::capture {

namespace {

constexpr std::uint32_t min_side = 16;
constexpr std::uint32_t max_side = 8192;
constexpr std::uint32_t max_fps = 240;

// Extensions of formats we do not write: an OUTPUT ending in one of these is
// a mistake, not a directory name.
constexpr std::array<std::string_view, 14> other_media_extensions = {
    ".mkv", ".avi", ".mov", ".webm", ".m4v", ".mpg", ".mpeg", ".wmv", ".flv", ".ogv", ".png", ".gif", ".jpg", ".jpeg",
};

enum class Option {
    Size,
    Fps,
    From,
    To,
    Seed,
    Still,
    ContactSheet,
    Trace,
    Quiet,
    GlDebug,
    PrintOutputs,
    FilmByDefault,
    Help
};

struct OptionName {
    std::string_view name;
    Option option;
    bool takes_value;
};

constexpr std::array<OptionName, 13> option_names = {{
    {"--size", Option::Size, true},
    {"--fps", Option::Fps, true},
    {"--from", Option::From, true},
    {"--to", Option::To, true},
    {"--seed", Option::Seed, true},
    {"--still", Option::Still, true},
    {"--contact-sheet", Option::ContactSheet, true},
    {"--trace", Option::Trace, true},
    {"--quiet", Option::Quiet, false},
    {"--gl-debug", Option::GlDebug, false},
    {"--print-outputs", Option::PrintOutputs, false},
    {"--film-by-default", Option::FilmByDefault, false},
    {"--help", Option::Help, false},
}};

template <typename... Args>
std::unexpected<std::string> failure(fmt::format_string<Args...> format, Args&&... args) {
    return std::unexpected("orvel-capture: " + fmt::format(format, std::forward<Args>(args)...));
}

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

std::string extension(std::string_view path) { return lower_case(std::filesystem::path(path).extension().string()); }

bool is_png_name(std::string_view path) {
    return extension(path) == ".png" && std::filesystem::path(path).stem() != "";
}

// The whole text must be the number: no sign, spaces or trailing characters.
std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// Finite decimals only: from_chars also reads "nan" and "inf".
std::optional<double> decimal(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::expected<double, std::string> run_time(std::string_view option, std::string_view text, bool end_included) {
    const std::optional<double> seconds = decimal(text);
    if (!seconds) return failure("{} wants a time in seconds, got {}", option, text);
    const bool inside =
        *seconds >= 0.0 && (end_included ? *seconds <= main::run_seconds : *seconds < main::run_seconds);
    if (!inside) {
        return failure("{} {} is outside the run (0 to {} s)", option, text, main::run_seconds);
    }
    return *seconds;
}

std::expected<void, std::string> parse_size(std::string_view text, CaptureOptions& options) {
    const std::size_t x = text.find('x');
    const auto side = [](std::string_view digits) -> std::optional<std::uint32_t> {
        const std::optional<std::uint32_t> value = whole_number(digits);
        if (!value || *value < min_side || *value > max_side || *value % 2 != 0) return std::nullopt;
        return value;
    };
    const std::optional<std::uint32_t> width = x == std::string_view::npos ? std::nullopt : side(text.substr(0, x));
    const std::optional<std::uint32_t> height = x == std::string_view::npos ? std::nullopt : side(text.substr(x + 1));
    if (!width || !height) {
        return failure("--size wants WxH with even numbers from {} to {}, got {}", min_side, max_side, text);
    }
    options.width = *width;
    options.height = *height;
    return {};
}

std::expected<void, std::string> parse_still(std::string_view text, CaptureOptions& options) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return failure("--still wants SECONDS=FILE.png, got {}", text);
    const std::string_view seconds = text.substr(0, equals);
    const std::string_view path = text.substr(equals + 1);
    if (!decimal(seconds) || !is_png_name(path)) {
        return failure("--still wants SECONDS=FILE.png, got {}", text);
    }
    const auto at = run_time("--still", seconds, false);
    if (!at) return std::unexpected(at.error());
    options.stills.push_back({*at, std::string(path)});
    return {};
}

std::expected<void, std::string> apply(Option option, std::string_view name, std::string_view value,
                                       CaptureOptions& options) {
    switch (option) {
    case Option::Size: return parse_size(value, options);
    case Option::Fps: {
        const std::optional<std::uint32_t> fps = whole_number(value);
        if (!fps || *fps < 1 || *fps > max_fps) {
            return failure("--fps wants a whole number from 1 to {}, got {}", max_fps, value);
        }
        options.fps = *fps;
        return {};
    }
    case Option::From:
    case Option::To: {
        const auto seconds = run_time(name, value, true);
        if (!seconds) return std::unexpected(seconds.error());
        (option == Option::From ? options.from : options.to) = *seconds;
        return {};
    }
    case Option::Seed: {
        const std::optional<std::uint32_t> seed = whole_number(value);
        if (!seed) return failure("--seed wants a whole number from 0 to 4294967295, got {}", value);
        options.seed = *seed;
        return {};
    }
    case Option::Still: return parse_still(value, options);
    case Option::ContactSheet:
        if (!is_png_name(value)) return failure("--contact-sheet wants FILE.png, got {}", value);
        options.contact_sheet = std::string(value);
        return {};
    case Option::Trace: options.trace = std::string(value); return {};
    case Option::Quiet: options.quiet = true; return {};
    case Option::GlDebug: options.gl_debug = true; return {};
    case Option::PrintOutputs: options.print_outputs = true; return {};
    case Option::FilmByDefault: options.film_by_default = true; return {};
    case Option::Help: options.help = true; return {};
    }
    return {};
}

std::expected<void, std::string> set_output(std::string_view path, CaptureOptions& options) {
    if (options.output) return failure("more than one OUTPUT: {} and {}", *options.output, path);
    const std::string ext = extension(path);
    const bool other_media = std::ranges::find(other_media_extensions, ext) != other_media_extensions.end();
    if (path.empty() || other_media) return failure("OUTPUT must end in .mp4 or name a directory");
    options.output = std::string(path);
    return {};
}

bool asks_for_help(std::span<const std::string_view> arguments) {
    for (const std::string_view argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--help") return true;
    }
    return false;
}

} // namespace

OutputKind output_kind(std::string_view output) {
    return extension(output) == ".mp4" ? OutputKind::Video : OutputKind::PngDirectory;
}

std::expected<CaptureOptions, std::string> parse_options(std::span<const std::string_view> arguments) {
    CaptureOptions options;
    if (asks_for_help(arguments)) {
        options.help = true;
        return options;
    }
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (options_ended || !argument.starts_with('-')) {
            if (auto done = set_output(argument, options); !done) return std::unexpected(done.error());
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string_view name = argument.substr(0, equals);
        const auto known = std::ranges::find(option_names, name, &OptionName::name);
        if (known == option_names.end()) return failure("unknown option {}", name);

        std::string_view value;
        if (equals != std::string_view::npos) {
            if (!known->takes_value) return failure("{} takes no value", name);
            value = argument.substr(equals + 1);
        } else if (known->takes_value && i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            value = arguments[++i];
        }
        if (known->takes_value && value.empty()) return failure("{} needs a value", name);
        if (auto done = apply(known->option, name, value, options); !done) {
            return std::unexpected(done.error());
        }
    }

    if (options.from >= options.to) {
        return failure("--from must be before --to (got {} and {})", options.from, options.to);
    }
    if (!options.output && options.stills.empty() && !options.contact_sheet) {
        if (!options.film_by_default) return failure("no OUTPUT given (or use --still / --contact-sheet)");
        options.output = fmt::format("orvel-{}p{}.mp4", options.height, options.fps);
    }
    return options;
}

std::string usage() {
    return "orvel-capture renders the demo frame-exact into a video or a directory of PNG frames.\n"
           "\n"
           "usage: orvel-capture [options] OUTPUT\n"
           "  OUTPUT                    a file ending in .mp4, or a directory for PNG frames\n"
           "  --size WxH                frame size, default 1920x1080 (even, 16 to 8192)\n"
           "  --fps N                   frames per second, default 60 (1 to 240)\n"
           "  --from SECONDS            where the capture starts, default 0 (e.g. 12.5)\n"
           "  --to SECONDS              where it ends, default 105\n"
           "  --seed N                  the random seed, default 1\n"
           "  --still SECONDS=FILE.png  render just this frame; repeatable\n"
           "  --contact-sheet FILE.png  a grid of labelled frames from across the run\n"
           "  --trace FILE.json         write the spans of every frame as trace events\n"
           "  --quiet                   no progress on standard error\n"
           "  --gl-debug                a debug GL context: the first error the driver reports\n"
           "                            ends the capture with the driver's message\n"
           "  --print-outputs           when done, print the path of each file written, one a line\n"
           "  --film-by-default         with no OUTPUT, --still or --contact-sheet, render the\n"
           "                            film into orvel-<height>p<fps>.mp4 (orvel-1080p60.mp4)\n"
           "  --help                    show this text\n"
           "An option's value may also follow an equals sign: --size=1280x720.\n"
           "OUTPUT may be left out when --still or --contact-sheet is given.\n";
}

} // namespace orvel::capture
