#pragma once

#include "capture/options.hpp"

#include <string>
#include <vector>

namespace orvel::capture {

// The encoder's command line (without the program name): raw planar 4:2:0 frames of
// `options`' size and rate on standard input, the music from `music` cut to
// the captured span, H.264 and AAC into the MP4 file `out`.
[[nodiscard]] std::vector<std::string> encoder_arguments(const CaptureOptions& options, const std::string& music,
                                                         const std::string& out);

// What the encoder's environment gains (NAME=VALUE), unless the user set it.
[[nodiscard]] std::vector<std::string> encoder_environment();

} // namespace orvel::capture
