/*
 * Turns orvel-capture's command-line arguments into a CaptureOptions and builds its usage text.
 * Both are driven by one table of option rows, each pairing a name and value label with a setter
 * and, for the help text, a function that shows the default. parse_options first honours --help
 * and --version, then walks the arguments, sending positional ones to set_output and the rest
 * through the table. Finally it checks the combined result. Every error is a single line prefixed
 * with the program name.
 */
#include "capture/options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace orvel::capture {

namespace {

constexpr std::uint32_t min_side = 16;
constexpr std::uint32_t max_side = 8192;
// Bounds for the --size sides and for --fps, also substituted into the help text.
constexpr std::uint32_t max_fps = 240;

// Extensions of formats we do not write: an OUTPUT ending in one of these is
// a mistake, not a directory name.
constexpr std::array<std::string_view, 14> other_media_extensions = {
    ".mkv", ".avi", ".mov", ".webm", ".m4v", ".mpg", ".mpeg", ".wmv", ".flv", ".ogv", ".png", ".gif", ".jpg", ".jpeg",
};

// Prefixes the program name so every parse error reads the same; it returns std::unexpected so
// callers can return it directly.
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

// The result is lower-cased, so "CLIP.MP4" and "a.PNG" match the lists and tests below; a path
// with no extension gives an empty string.
std::string extension(std::string_view path) { return lower_case(std::filesystem::path(path).extension().string()); }

bool is_png_name(std::string_view path) {
    // The name must end in .png in any letter case and have something before the extension.
    return extension(path) == ".png" && std::filesystem::path(path).stem() != "";
}

// The whole text must be the number: no sign, spaces or trailing characters.
std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars on an unsigned type refuses a sign, and a value past 4294967295 reports out of
    // range, so both give nullopt, as does empty text.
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
    // --from and --to may equal run_seconds, but a still may not, because end_included is false
    // for it.
    const bool inside =
        *seconds >= 0.0 && (end_included ? *seconds <= main::run_seconds : *seconds < main::run_seconds);
    if (!inside) {
        return failure("{} {} is outside the run (0 to {} s)", option, text, main::run_seconds);
    }
    return *seconds;
}

std::expected<void, std::string> parse_size(std::string_view name, std::string_view text, CaptureOptions& options) {
    const std::size_t x = text.find('x');
    const auto side = [](std::string_view digits) -> std::optional<std::uint32_t> {
        const std::optional<std::uint32_t> value = whole_number(digits);
        if (!value || *value < min_side || *value > max_side || *value % 2 != 0) return std::nullopt;
        return value;
    };
    // Without an 'x', both sides are missing. Otherwise each side must be an even whole number in
    // range, so "1280x720" passes while "1281x720", "1280X720" and "x720" fail.
    const std::optional<std::uint32_t> width = x == std::string_view::npos ? std::nullopt : side(text.substr(0, x));
    const std::optional<std::uint32_t> height = x == std::string_view::npos ? std::nullopt : side(text.substr(x + 1));
    if (!width || !height) {
        return failure("{} wants WxH with even numbers from {} to {}, got {}", name, min_side, max_side, text);
    }
    options.width = *width;
    options.height = *height;
    return {};
}

std::expected<void, std::string> parse_still(std::string_view name, std::string_view text, CaptureOptions& options) {
    const std::size_t equals = text.find('=');
    // Splits at the first '=': "2.5=shot.png" gives 2.5 s and shot.png.
    if (equals == std::string_view::npos) return failure("{} wants SECONDS=FILE.png, got {}", name, text);
    const std::string_view seconds = text.substr(0, equals);
    const std::string_view path = text.substr(equals + 1);
    // A malformed part gets the SECONDS=FILE.png message; only a well-formed time then goes to
    // run_time, which gives the range message.
    if (!decimal(seconds) || !is_png_name(path)) {
        return failure("{} wants SECONDS=FILE.png, got {}", name, text);
    }
    const auto at = run_time(name, seconds, false);
    if (!at) return std::unexpected(at.error());
    // Stills are kept in the order they were given.
    options.stills.push_back({*at, std::string(path)});
    return {};
}

std::expected<void, std::string> parse_fps(std::string_view name, std::string_view value, CaptureOptions& options) {
    const std::optional<std::uint32_t> fps = whole_number(value);
    if (!fps || *fps < 1 || *fps > max_fps)
        return failure("{} wants a whole number from 1 to {}, got {}", name, max_fps, value);
    options.fps = *fps;
    return {};
}

// One instantiation per field, so --from and --to share their parsing yet each writes its own
// member through the pointer to member.
template <double CaptureOptions::*field>
std::expected<void, std::string> parse_time(std::string_view name, std::string_view value, CaptureOptions& options) {
    const auto seconds = run_time(name, value, true);
    if (!seconds) return std::unexpected(seconds.error());
    options.*field = *seconds;
    return {};
}

std::expected<void, std::string> parse_seed(std::string_view name, std::string_view value, CaptureOptions& options) {
    const std::optional<std::uint32_t> seed = whole_number(value);
    if (!seed)
        return failure("{} wants a whole number from 0 to {}, got {}", name, std::numeric_limits<std::uint32_t>::max(),
                       value);
    options.seed = *seed;
    return {};
}

std::expected<void, std::string> parse_contact_sheet(std::string_view name, std::string_view value,
                                                     CaptureOptions& options) {
    if (!is_png_name(value)) return failure("{} wants FILE.png, got {}", name, value);
    options.contact_sheet = std::string(value);
    return {};
}

// Takes any path; parse_options has already refused an empty value.
std::expected<void, std::string> parse_trace(std::string_view, std::string_view value, CaptureOptions& options) {
    options.trace = std::string(value);
    return {};
}

// The signature matches OptionRow::set, hence the unnamed parameters; a flag can only be turned
// on, never off.
template <bool CaptureOptions::*flag>
std::expected<void, std::string> set_flag(std::string_view, std::string_view, CaptureOptions& options) {
    options.*flag = true;
    return {};
}

template <auto CaptureOptions::*field>
std::string shown(const CaptureOptions& options) {
    return fmt::format("{}", options.*field);
}

std::string film_name(const CaptureOptions& options) {
    // Height and frame rate name the file: 1080 and 60 give orvel-1080p60.mp4.
    return fmt::format("orvel-{}p{}.mp4", options.height, options.fps);
}

// One row per option. `help` is a format string: {default} is what `shown`
// makes of CaptureOptions{}, and a '\n' continues it on the next line.
struct OptionRow {
    std::string_view name;
    std::string_view value_name; // empty for an option that takes no value
    std::string_view help;
    // Receives the option name as the user wrote it, for its error messages.
    std::expected<void, std::string> (*set)(std::string_view name, std::string_view value, CaptureOptions& options);
    std::string (*shown)(const CaptureOptions& defaults); // {default} in `help`, or null
};

// The order here is the order of the help text. parse_options finds rows by exact name, so a
// single-dash argument such as -q matches nothing and is refused as unknown.
constexpr std::array<OptionRow, 14> option_rows = {{
    {"--size", "WxH", "frame size, default {default} (even, {min_side} to {max_side})", parse_size,
     [](const CaptureOptions& o) { return fmt::format("{}x{}", o.width, o.height); }},
    {"--fps", "N", "frames per second, default {default} (1 to {max_fps})", parse_fps, shown<&CaptureOptions::fps>},
    {"--from", "SECONDS", "where the capture starts, default {default} (e.g. 12.5)", parse_time<&CaptureOptions::from>,
     shown<&CaptureOptions::from>},
    {"--to", "SECONDS", "where it ends, default {default}", parse_time<&CaptureOptions::to>,
     shown<&CaptureOptions::to>},
    {"--seed", "N", "the random seed, default {default}", parse_seed, shown<&CaptureOptions::seed>},
    {"--still", "SECONDS=FILE.png", "render just this frame; repeatable", parse_still, nullptr},
    {"--contact-sheet", "FILE.png", "a grid of labelled frames from across the run", parse_contact_sheet, nullptr},
    {"--trace", "FILE.json", "write the spans of every frame as trace events", parse_trace, nullptr},
    {"--quiet", "", "no progress on standard error", set_flag<&CaptureOptions::quiet>, nullptr},
    {"--gl-debug", "",
     "a debug GL context: the first error the driver reports\nends the capture with the driver's message",
     set_flag<&CaptureOptions::gl_debug>, nullptr},
    {"--print-outputs", "", "when done, print the path of each file written, one a line",
     set_flag<&CaptureOptions::print_outputs>, nullptr},
    {"--film-by-default", "",
     "with no OUTPUT, --still or --contact-sheet, render the\nfilm into orvel-<height>p<fps>.mp4 ({default})",
     set_flag<&CaptureOptions::film_by_default>, film_name},
    {"--help", "", "show this text", set_flag<&CaptureOptions::help>, nullptr},
    {"--version", "", "print the version", set_flag<&CaptureOptions::version>, nullptr},
}};

std::expected<void, std::string> set_output(std::string_view path, CaptureOptions& options) {
    // Only one positional argument is allowed; a second one is refused.
    if (options.output) return failure("more than one OUTPUT: {} and {}", *options.output, path);
    const std::string ext = extension(path);
    const bool other_media = std::ranges::find(other_media_extensions, ext) != other_media_extensions.end();
    // An extension in the list is refused in any letter case. Anything else, such as out.txt, is
    // accepted and later treated as a directory by output_kind.
    if (path.empty() || other_media) return failure("OUTPUT must end in .mp4 or name a directory");
    options.output = std::string(path);
    return {};
}

// --help and --version answer whatever else is given, before any "--".
bool asks_for(std::span<const std::string_view> arguments, std::string_view option) {
    for (const std::string_view argument : arguments) {
        // Arguments after "--" are positional, so a file named --help placed there is an OUTPUT,
        // not a request for help.
        if (argument == "--") return false;
        if (argument == option) return true;
    }
    return false;
}

} // namespace

OutputKind output_kind(std::string_view output) {
    return extension(output) == ".mp4" ? OutputKind::Video : OutputKind::PngDirectory;
}

std::expected<CaptureOptions, std::string> parse_options(std::span<const std::string_view> arguments) {
    CaptureOptions options;
    // --help is checked before --version, so both together give help. Either one short-circuits
    // any error the other arguments would raise.
    if (asks_for(arguments, "--help")) {
        options.help = true;
        return options;
    }
    if (asks_for(arguments, "--version")) {
        options.version = true;
        return options;
    }
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // After "--", and for any argument not starting with '-', the argument is taken as OUTPUT.
        if (options_ended || !argument.starts_with('-')) {
            if (auto done = set_output(argument, options); !done) return std::unexpected(done.error());
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Only a double-dash argument may carry =VALUE: "--size=1280x720" splits into the name
        // "--size" and the value "1280x720".
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string_view name = argument.substr(0, equals);
        const auto known = std::ranges::find(option_rows, name, &OptionRow::name);
        if (known == option_rows.end()) return failure("unknown option {}", name);
        const bool takes_value = !known->value_name.empty();

        std::string_view value;
        if (equals != std::string_view::npos) {
            // "--quiet=1" is refused rather than ignored.
            if (!takes_value) return failure("{} takes no value", name);
            value = argument.substr(equals + 1);
        } else if (takes_value && i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            // The next argument becomes the value unless it starts with "--". "--from 3" takes 3,
            // and "--from -3" takes -3, which run_time then refuses. "--fps --quiet" leaves the
            // value empty.
            value = arguments[++i];
        }
        // An empty value, whether missing or written as --fps=, fails here, so setters never see
        // one.
        if (takes_value && value.empty()) return failure("{} needs a value", name);
        if (auto done = known->set(name, value, options); !done) return std::unexpected(done.error());
    }

    // This is checked after all arguments, so the order of --from and --to does not matter. A lone
    // --to 0 fails against the default --from of 0.
    if (options.from >= options.to) {
        return failure("--from must be before --to (got {} and {})", options.from, options.to);
    }
    // Stills or a contact sheet are enough output on their own. Only when none of the three is
    // given does --film-by-default apply, using the final size and frame rate.
    if (!options.output && options.stills.empty() && !options.contact_sheet) {
        if (!options.film_by_default) return failure("no OUTPUT given (or use --still / --contact-sheet)");
        options.output = film_name(options);
    }
    return options;
}

std::string version_line() { return fmt::format("orvel-capture {}\n", ORVEL_VERSION); }

std::string usage() {
    // The option column is as wide as the widest option with its value.
    constexpr std::size_t column = 26;
    const CaptureOptions defaults;
    std::string text = "orvel-capture renders the demo frame-exact into a video or a directory of PNG frames.\n"
                       "\n"
                       "usage: orvel-capture [options] OUTPUT\n";
    text += fmt::format("  {:<{}}{}\n", "OUTPUT", column, "a file ending in .mp4, or a directory for PNG frames");
    for (const OptionRow& row : option_rows) {
        // help is a runtime string, so fmt::runtime is needed. Rows without a shown function get
        // an empty {default}, and named arguments that a row does not use are ignored.
        const std::string help =
            fmt::format(fmt::runtime(row.help), fmt::arg("default", row.shown ? row.shown(defaults) : std::string()),
                        fmt::arg("min_side", min_side), fmt::arg("max_side", max_side), fmt::arg("max_fps", max_fps));
        const std::string option =
            row.value_name.empty() ? std::string(row.name) : fmt::format("{} {}", row.name, row.value_name);
        std::string_view lines = help;
        // The first line carries the option and its value, padded to the column; each continuation
        // line after a '\n' gets blank padding, as with --gl-debug.
        for (std::string_view lead = option; !lines.empty(); lead = "") {
            const std::size_t end = lines.find('\n');
            text += fmt::format("  {:<{}}{}\n", lead, column, lines.substr(0, end));
            // When no '\n' is left, the last piece has been written, and the loop stops.
            lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        }
    }
    text += "An option's value may also follow an equals sign: --size=1280x720.\n"
            "OUTPUT may be left out when --still or --contact-sheet is given.\n";
    return text;
}

} // namespace orvel::capture
