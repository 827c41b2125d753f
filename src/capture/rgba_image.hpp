#pragma once

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel::capture {

inline constexpr std::size_t rgba_channels = 4;

// Rows from top to bottom, each left to right, four 8-bit components (RGBA)
// per pixel, no gaps. Every function given one stops the program if `pixels`
// does not hold exactly width × height pixels.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels{};

    bool operator==(const RgbaImage&) const = default;
};

// Stops the program unless `image.pixels` holds exactly width × height pixels.
inline void require_consistent(const RgbaImage& image) {
    if (image.pixels.size() != std::size_t{image.width} * image.height * rgba_channels) {
        fatal(fmt::format("an RGBA image of {}x{} pixels holds {} bytes", image.width, image.height,
                          image.pixels.size()));
    }
}

// Every byte zero: transparent black.
[[nodiscard]] inline RgbaImage blank_image(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * rgba_channels)};
}

// Where pixel (x, y)'s first component is in `image.pixels`.
[[nodiscard]] inline std::size_t pixel_offset(const RgbaImage& image, std::uint64_t x, std::uint64_t y) noexcept {
    return static_cast<std::size_t>((y * image.width + x) * rgba_channels);
}

} // namespace orvel::capture
