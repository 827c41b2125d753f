/*
 * Runs the capture command under run_process with the command-line arguments after the program
 * name.
 */
#include "capture/command.hpp"
#include "main/entry.hpp"

#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    return orvel::main::run_process([argc, argv] {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        return orvel::capture::run_command(arguments);
    });
}
