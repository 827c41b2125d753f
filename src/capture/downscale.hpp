#pragma once

#include "capture/rgba_image.hpp"

#include <cstdint>

namespace orvel::capture {

// Each new pixel is the average of the source area it covers, partly covered
// pixels weighted by how much of them it covers, rounded to nearest.
[[nodiscard]] RgbaImage downscale(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

} // namespace orvel::capture
