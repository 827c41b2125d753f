/*
 * Loads an encoded image into an ImageTexture, stopping the program if decoding fails, and checks
 * that a texture's pixel buffer matches its format and size. element_index ties each PixelFormat
 * to its PixelData alternative, and is_consistent compares both the alternative and the element
 * count.
 */
#include "texture/image_texture.hpp"

#include "core/fatal.hpp"
#include "texture/image_decoder.hpp"

#include <cstdio>
#include <limits>

namespace orvel::texture {

namespace {

// The PixelData alternative each format uploads from.
std::size_t element_index(PixelFormat format) noexcept {
    // These are the alternatives' positions in PixelData: 0 for bytes, 1 for 16-bit, 2 for float.
    switch (format) {
    case PixelFormat::R16: return 1;
    case PixelFormat::Rgba32F:
    case PixelFormat::Rgb32F: return 2;
    default: return 0;
    }
}

} // namespace

ImageTexture ImageTexture::from_data(std::span<const std::byte> bytes) {
    auto decoded = decode_image(bytes);
    if (!decoded) fatal("failed to load image texture: " + decoded.error().description);
    if (const auto notice = fallback_notice(decoded->color_type)) {
        std::fputs(notice->c_str(), stdout);
        // Flushed at once so the notice appears before any later output.
        std::fflush(stdout);
    }
    return std::move(decoded->image);
}

bool is_consistent(const ImageTexture& image) noexcept {
    if (image.pixels.index() != element_index(image.format)) return false;
    const std::uint64_t pixel_count = std::uint64_t{image.width} * image.height;
    const std::uint32_t components = info(image.format).components;
    // Guards the multiplication below; for example, a 2×3 Rgb8 image needs 6 × 3 = 18 byte
    // elements.
    if (pixel_count > std::numeric_limits<std::size_t>::max() / components) return false;
    const auto elements = static_cast<std::size_t>(pixel_count) * components;
    return std::visit([elements](const auto& data) { return data.size() == elements; }, image.pixels);
}

} // namespace orvel::texture
