#pragma once

#include "texture/image_texture.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel::texture {

// The colour type of a decoded image before it is stored. Transparency
// given by a tRNS chunk counts as alpha: an RGB image with one is Rgba8.
enum class ColorType : std::uint8_t { L8, La8, L16, La16, Rgb8, Rgba8, Rgb16, Rgba16 };

[[nodiscard]] std::string_view text_name(ColorType type) noexcept;

// The layout an image of `type` is stored in: its own where one exists,
// Rgba8 otherwise.
[[nodiscard]] PixelFormat stored_format(ColorType type) noexcept;

// The standard-output line announcing a fallback to Rgba8, for the types
// that get one.
[[nodiscard]] std::optional<std::string> fallback_notice(ColorType type);

struct ImageError {
    std::string description;
};

struct DecodedImage {
    ImageTexture image;
    ColorType color_type;
};

// Image bytes are untrusted. Limits checked before any pixel memory is
// taken: each side at most `max_image_side`, the decoded pixels at most
// `max_decoded_bytes`, and no more pixel data than the input could hold
// even at deflate's best ratio (1032 to 1).
inline constexpr std::uint32_t max_image_side = 32768;
inline constexpr std::uint64_t max_decoded_bytes = std::uint64_t{1} << 30;

// Decodes PNG bytes and flips the rows (see ImageTexture). Anything the
// decoder refuses, truncated data and images beyond the limits give the
// error with the decoder's own description; nothing is printed.
[[nodiscard]] std::expected<DecodedImage, ImageError> decode_image(std::span<const std::byte> bytes);

} // namespace orvel::texture
