#pragma once

#include "capture/rgba_image.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel::capture {

// A drawn frame's pixels as GL reads them back: RGBA8, rows bottom to top.
// Its rows are turned upright here and nowhere else.
class GlFrame {
public:
    // Stops the program unless `pixels` holds exactly width × height pixels.
    GlFrame(std::span<const std::byte> pixels, std::uint32_t width, std::uint32_t height);

    [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t height() const noexcept { return height_; }

    // Row `y` of the picture, counted from the top.
    [[nodiscard]] std::span<const std::byte> row(std::uint32_t y) const noexcept {
        const std::size_t bytes = std::size_t{width_} * rgba_channels;
        return pixels_.subspan(std::size_t{height_ - 1 - y} * bytes, bytes);
    }

private:
    std::span<const std::byte> pixels_;
    std::uint32_t width_;
    std::uint32_t height_;
};

// The picture upright and opaque. A window shows the colour and ignores
// alpha (the clear colour's is 0): the image is what the screen shows.
[[nodiscard]] RgbaImage opaque_image(const GlFrame& frame);

} // namespace orvel::capture
