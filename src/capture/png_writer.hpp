#pragma once

#include "capture/rgba_image.hpp"

#include <expected>
#include <string>

namespace orvel::capture {

// Writes the PNG whole or not at all (write_whole_file). The error names the
// path and the reason.
[[nodiscard]] std::expected<void, std::string> write_png(const std::string& path, const RgbaImage& image);

} // namespace orvel::capture
