#pragma once

#include "capture/frame_plan.hpp"

#include <cstdint>

#include <string>
#include <vector>

namespace orvel::capture {

// The encoder's command line (without the program name): raw planar 4:2:0
// frames of `width` x `height` at the plan's rate on standard input, the
// music from `music` cut to the plan's video frames (from the grid's start,
// as long as they are), H.264 and AAC into the MP4 file `out`.
[[nodiscard]] std::vector<std::string> encoder_arguments(const FramePlan& plan, std::uint32_t width,
                                                         std::uint32_t height, const std::string& music,
                                                         const std::string& out);

// What the encoder's environment gains (NAME=VALUE), unless the user set it.
[[nodiscard]] std::vector<std::string> encoder_environment();

} // namespace orvel::capture
