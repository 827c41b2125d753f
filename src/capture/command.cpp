#include "capture/command.hpp"

#include "capture/options.hpp"
#include "capture/session.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>

namespace orvel::capture {

int run_command(std::span<const std::string_view> arguments) {
    // A vanished encoder must show up as a failed write, not end the capture.
    std::signal(SIGPIPE, SIG_IGN);

    const auto options = parse_options(arguments);
    if (!options) {
        fmt::print(stderr, "{}\n(orvel-capture --help lists the options)\n", options.error());
        return exit_usage;
    }
    if (options->help) {
        fmt::print("{}", usage());
        return exit_success;
    }
    return run_capture(*options);
}

} // namespace orvel::capture
