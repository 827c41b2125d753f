/*
 * Decodes untrusted PNG bytes with libspng into an ImageTexture ready for upload. decode_image
 * checks the signature, sets size and chunk limits, then reads the header and any tRNS chunk to
 * classify the colour type. It refuses data too large for its input or beyond max_decoded_bytes
 * before allocating, then decodes into the layout chosen by conversion and flips the rows to
 * bottom-up. classify, conversion, stored_format and allocate_pixels must agree for each
 * ColorType: one decides the bytes written, the others the format and element type they are read
 * as.
 */
#include "texture/image_decoder.hpp"

#include <fmt/format.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

namespace orvel::texture {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Ancillary chunks (text, colour profiles) are held in memory and some are
// inflated: bound both, so a small file cannot ask for a lot of memory.
constexpr std::size_t max_chunk_bytes = std::size_t{8} << 20;
constexpr std::size_t max_chunk_cache_bytes = std::size_t{32} << 20;
// The most bytes one byte of deflate data can expand to.
constexpr std::uint64_t max_deflate_ratio = 1032;

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr std::uint8_t png_gray = 0;
constexpr std::uint8_t png_rgb = 2;
constexpr std::uint8_t png_palette = 3;
constexpr std::uint8_t png_gray_alpha = 4;

// Indexed by ColorType, so the order must follow the enum's.
constexpr std::array<std::string_view, 8> color_type_names = {
    "L8", "La8", "L16", "La16", "Rgb8", "Rgba8", "Rgb16", "Rgba16",
};

std::unexpected<ImageError> failure(std::string description) {
    return std::unexpected(ImageError{std::move(description)});
}

// Uses the decoder's own text for its error code.
std::unexpected<ImageError> failure(int spng_code) { return failure(spng_strerror(spng_code)); }

// PNG is the one encoding understood; anything else is named as such rather
// than reported as whatever the PNG reader first trips over.
bool looks_like_png(std::span<const std::byte> bytes) noexcept {
    // Only the bytes present are compared, so input shorter than the signature that matches its
    // prefix passes here and is left to the decoder.
    const std::size_t checked = std::min(bytes.size(), png_signature.size());
    for (std::size_t i = 0; i < checked; ++i) {
        if (std::to_integer<std::uint8_t>(bytes[i]) != png_signature[i]) return false;
    }
    return true;
}

// Samples per stored pixel: a palette pixel is one index, and colour type 6 (RGB with alpha) takes
// the default.
std::uint32_t channels(std::uint8_t png_color_type) noexcept {
    switch (png_color_type) {
    case png_gray:
    case png_palette: return 1;
    case png_gray_alpha: return 2;
    case png_rgb: return 3;
    default: return 4;
    }
}

// tRNS transparency turns a gray or RGB image into its alpha variant of the same depth; a palette
// image is always reported as 8-bit, whatever its index depth.
ColorType classify(const spng_ihdr& header, bool has_transparency) noexcept {
    const bool wide = header.bit_depth == 16;
    switch (header.color_type) {
    case png_gray:
        if (has_transparency) return wide ? ColorType::La16 : ColorType::La8;
        return wide ? ColorType::L16 : ColorType::L8;
    case png_gray_alpha: return wide ? ColorType::La16 : ColorType::La8;
    case png_rgb:
        if (has_transparency) return wide ? ColorType::Rgba16 : ColorType::Rgba8;
        return wide ? ColorType::Rgb16 : ColorType::Rgb8;
    case png_palette: return has_transparency ? ColorType::Rgba8 : ColorType::Rgb8;
    default: return wide ? ColorType::Rgba16 : ColorType::Rgba8;
    }
}

// The decoder's output layout for each stored format; everything that is
// not stored as it comes is converted to 8-bit RGBA, transparency applied.
struct Conversion {
    int format;
    int flags;
};

// Only L8, L16 and Rgb8 are decoded as stored; every other type becomes 8-bit RGBA with tRNS
// applied, which is the Rgba8 that stored_format reports for them.
Conversion conversion(ColorType type) noexcept {
    switch (type) {
    case ColorType::L8: return {SPNG_FMT_G8, 0};
    case ColorType::L16: return {SPNG_FMT_PNG, 0}; // host-endian 16-bit samples
    case ColorType::Rgb8: return {SPNG_FMT_RGB8, 0};
    default: return {SPNG_FMT_RGBA8, SPNG_DECODE_TRNS};
    }
}

// A lower bound for the inflated image data: its pixel bits alone.
bool could_hold(std::size_t input_bytes, const spng_ihdr& header) noexcept {
    // Width and height are widened first; even at 32768 × 32768 × 4 × 16 the product fits in 64
    // bits.
    const std::uint64_t bits =
        std::uint64_t{header.width} * header.height * channels(header.color_type) * header.bit_depth;
    // If input_bytes × 1032 would overflow, any size passes this check, and max_decoded_bytes
    // still bounds it later.
    if (input_bytes > std::numeric_limits<std::uint64_t>::max() / max_deflate_ratio) return true;
    // For example, a 4096×4096 8-bit RGBA header needs 67,108,864 bytes, so the input must be at
    // least 65,028 bytes, since 65,028 × 1032 = 67,108,896.
    return (bits + 7) / 8 <= input_bytes * max_deflate_ratio;
}

PixelData allocate_pixels(ColorType type, std::size_t bytes) {
    // L16 is decoded as 2-byte samples, so the byte length is halved into 16-bit elements; every
    // other type is bytes.
    if (type == ColorType::L16) return std::vector<std::uint16_t>(bytes / 2);
    return std::vector<std::uint8_t>(bytes);
}

void flip_rows(std::span<std::byte> pixels, std::uint32_t height) noexcept {
    if (height == 0) return;
    // All rows are the same length, because the decoded buffer has no gaps between rows.
    const std::size_t row = pixels.size() / height;
    // Rows swap from the ends inward: height 3 swaps rows 0 and 2 and leaves row 1, and height 1
    // swaps nothing.
    for (std::size_t top = 0, bottom = height - 1U; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    }
}

} // namespace

std::string_view text_name(ColorType type) noexcept { return color_type_names[static_cast<std::size_t>(type)]; }

// Must name the layout that conversion decodes each type into.
PixelFormat stored_format(ColorType type) noexcept {
    switch (type) {
    case ColorType::L8: return PixelFormat::R8;
    case ColorType::L16: return PixelFormat::R16;
    case ColorType::Rgb8: return PixelFormat::Rgb8;
    default: return PixelFormat::Rgba8;
    }
}

// Only La8, Rgb16 and Rgba16 are announced; La16 and Rgba8 also end up as Rgba8 but print nothing.
std::optional<std::string> fallback_notice(ColorType type) {
    switch (type) {
    case ColorType::La8:
    case ColorType::Rgb16:
    case ColorType::Rgba16: return fmt::format("Unhandled color format {}, using RGBA as fallback\n", text_name(type));
    default: return std::nullopt;
    }
}

std::expected<DecodedImage, ImageError> decode_image(std::span<const std::byte> bytes) {
    if (bytes.empty()) return failure("no image data");
    if (!looks_like_png(bytes)) return failure("unsupported image format: no PNG signature");
    const Context context(spng_ctx_new(0));
    if (context == nullptr) return failure("out of memory");
    spng_ctx* ctx = context.get();
    // The limits are set before the buffer and header are read, so they apply to the header.
    spng_set_image_limits(ctx, max_image_side, max_image_side);
    spng_set_chunk_limits(ctx, max_chunk_bytes, max_chunk_cache_bytes);
    if (const int code = spng_set_png_buffer(ctx, bytes.data(), bytes.size())) return failure(code);

    spng_ihdr header{};
    if (const int code = spng_get_ihdr(ctx, &header)) return failure(code);
    spng_trns transparency{};
    // A missing tRNS chunk (SPNG_ECHUNKAVAIL) simply means no transparency; any other error fails.
    const int trns_code = spng_get_trns(ctx, &transparency);
    if (trns_code != 0 && trns_code != SPNG_ECHUNKAVAIL) return failure(trns_code);
    const ColorType type = classify(header, trns_code == 0);

    if (!could_hold(bytes.size(), header)) {
        return failure(
            fmt::format("{} bytes cannot hold the data of a {}x{} image", bytes.size(), header.width, header.height));
    }
    const Conversion to = conversion(type);
    std::size_t length = 0;
    // The size comes from the decoder for the chosen output format, not from the pixel-bit
    // estimate above.
    if (const int code = spng_decoded_image_size(ctx, to.format, &length)) return failure(code);
    if (length > max_decoded_bytes) {
        return failure(fmt::format("a {}x{} image needs {} bytes, more than the {} allowed", header.width,
                                   header.height, length, max_decoded_bytes));
    }

    // No room for the pixels is the new-handler's stop, which has said so
    // already: it is not an error of the image's.
    ImageTexture image{{}, header.width, header.height, stored_format(type)};
    image.pixels = allocate_pixels(type, length);
    // Takes the raw buffer of whichever element type was allocated.
    void* out = std::visit([](auto& data) -> void* { return data.data(); }, image.pixels);
    if (const int code = spng_decode_image(ctx, out, length, to.format, to.flags)) {
        return failure(code);
    }
    // Rows are swapped as bytes, which also keeps 16-bit samples whole because each row is a whole
    // number of samples.
    flip_rows({static_cast<std::byte*>(out), length}, header.height);
    return DecodedImage{std::move(image), type};
}

} // namespace orvel::texture
