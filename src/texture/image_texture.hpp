#pragma once

#include "texture/pixel_format.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace orvel::texture {

// Pixel components in the element type their format uploads as:
// UnsignedByte, UnsignedShort or Float.
using PixelData = std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<float>>;

// A decoded image ready for upload: rows from bottom to top (GL's texture
// origin is the lower left corner), each left to right, components
// interleaved, no gaps between rows.
struct ImageTexture {
    PixelData pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::Rgba8;

    // Decodes encoded image bytes (PNG). Bytes it cannot decode stop the
    // program with "failed to load image texture: " and the decoder's
    // description; a colour type without its own format is converted to
    // Rgba8 and, for some types, announced on standard output.
    [[nodiscard]] static ImageTexture from_data(std::span<const std::byte> bytes);
};

// True when `pixels` holds exactly width × height pixels of `format` in the
// element type that format uploads as.
[[nodiscard]] bool is_consistent(const ImageTexture& image) noexcept;

} // namespace orvel::texture
