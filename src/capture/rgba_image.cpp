/*
 * Checks that an RGBA image's byte count matches its size, and builds zero-filled images.
 */
#include "capture/rgba_image.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

namespace orvel::capture {

namespace {

// Widening before multiplying keeps 65536x65536 from overflowing 32 bits.
std::size_t pixel_count(std::uint32_t width, std::uint32_t height) noexcept { return std::size_t{width} * height; }

} // namespace

void require_consistent(const RgbaImage& image) {
    if (image.pixels.size() != pixel_count(image.width, image.height) * rgba_channels) {
        fatal(fmt::format("an RGBA image of {}x{} pixels holds {} bytes", image.width, image.height,
                          image.pixels.size()));
    }
}

RgbaImage blank_image(std::uint32_t width, std::uint32_t height) {
    // Every byte starts at zero, including alpha.
    return {width, height, std::vector<std::uint8_t>(pixel_count(width, height) * rgba_channels)};
}

} // namespace orvel::capture
