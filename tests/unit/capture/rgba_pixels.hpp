/*
 * Builds a capture::RgbaImage from 4-byte RGBA pixels listed row by row, top first, and reads one
 * pixel back using the same layout.
 */
#pragma once

#include "capture/rgba_image.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel::testing {

using Rgba = std::array<std::uint8_t, 4>;

// Pixels given row by row, top first.
inline capture::RgbaImage image_of(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& pixels) {
    capture::RgbaImage image{width, height, {}};
    // Channels are appended in the order given; nothing checks that the pixel count equals width
    // times height.
    for (const Rgba& p : pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    return image;
}

inline capture::RgbaImage filled(std::uint32_t width, std::uint32_t height, Rgba colour) {
    return image_of(width, height, std::vector<Rgba>(std::size_t{width} * height, colour));
}

inline Rgba pixel_at(const capture::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    // For example, in a 4-wide image pixel (1, 1) starts at byte (1 * 4 + 1) * 4 = 20.
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

} // namespace orvel::testing
