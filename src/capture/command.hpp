#pragma once

#include <span>
#include <string_view>

namespace orvel::capture {

// The capture program: `arguments` (without the program name) read as
// options, then the usage text or the capture. Reports on standard error and
// returns the exit status. It runs inside main::run_process, which gives it
// the demo's ending and heap policy: whatever stops it, the encoder and every
// scratch file are released in order and one line says why.
[[nodiscard]] int run_command(std::span<const std::string_view> arguments);

} // namespace orvel::capture
