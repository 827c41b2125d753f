#pragma once

// Encodes an image as an 8-bit RGBA, non-interlaced PNG.

#include "image.hpp"

#include <cstdint>
#include <vector>

namespace flamingo {

std::vector<std::uint8_t> encode_png(Image const& image);

} // namespace flamingo
