/*
 * Wraps pixels read back from GL without copying them, and turns them into an upright, opaque
 * RgbaImage one row at a time.
 */
#include "capture/gl_frame.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <cstring>

namespace orvel::capture {

GlFrame::GlFrame(std::span<const std::byte> pixels, std::uint32_t width, std::uint32_t height)
    : pixels_(pixels), width_(width), height_(height) {
    // Widening to std::size_t before multiplying keeps width × height × 4 from wrapping in 32-bit
    // arithmetic.
    if (pixels.size() != std::size_t{width} * height * rgba_channels) {
        fatal(fmt::format("a read-back frame of {}x{} pixels holds {} bytes", width, height, pixels.size()));
    }
}

RgbaImage opaque_image(const GlFrame& frame) {
    RgbaImage image = blank_image(frame.width(), frame.height());
    const std::size_t row_bytes = std::size_t{frame.width()} * rgba_channels;
    for (std::uint32_t y = 0; y < frame.height(); ++y) {
        // row(y) counts from the top, so copying rows in this order turns the bottom-up read-back
        // upright.
        std::memcpy(image.pixels.data() + std::size_t{y} * row_bytes, frame.row(y).data(), row_bytes);
    }
    for (std::size_t i = 3; i < image.pixels.size(); i += rgba_channels) image.pixels[i] = 255;
    return image;
}

} // namespace orvel::capture
