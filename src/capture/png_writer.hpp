#pragma once

#include "capture/rgba_image.hpp"

#include <expected>
#include <string>

namespace orvel::capture {

// Writes `path + ".partial"` and renames it to `path` only once it is
// complete, so a failed write never leaves a truncated PNG under `path`. The
// error names the path and the reason.
[[nodiscard]] std::expected<void, std::string> write_png(const std::string& path, const RgbaImage& image);

} // namespace orvel::capture
