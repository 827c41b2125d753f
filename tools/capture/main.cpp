#include "capture/capture.hpp"
#include "capture/options.hpp"
#include "core/fatal.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // A vanished encoder must show up as a failed write, not end the capture.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto options = orvel::capture::parse_options(arguments);
    if (!options) {
        fmt::print(stderr, "{}\n(orvel-capture --help lists the options)\n", options.error());
        return orvel::capture::exit_usage;
    }
    if (options->help) {
        fmt::print("{}", orvel::capture::usage());
        return orvel::capture::exit_success;
    }
    try {
        return orvel::capture::run_capture(*options);
    } catch (const orvel::FatalStop&) {
        // The message is already on standard error.
        return orvel::capture::exit_failure;
    } catch (const std::bad_alloc&) {
        std::fputs("orvel-capture: out of memory\n", stderr);
        return orvel::capture::exit_failure;
    }
}
