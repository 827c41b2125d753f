/*
 * Checks PNG decoding into textures. decode_image must give each PNG colour type its decoded
 * ColorType, stored PixelFormat and pixels with rows flipped bottom first, and must reject bad
 * input with a description. ImageTexture::from_data must print fallback notices and stop the
 * program on failure. Test PNGs come from three sources: encode writes a PngShape through libspng,
 * crafted assembles raw chunks the encoder would refuse to write, and demo_png copies the bundled
 * demo texture, which cut and with_byte_flipped then damage. Expected pixels are listed bottom row
 * first, and flipped turns top-down samples into that order.
 */
#include "allocation_counter.hpp"
#include "main/assets.hpp"
#include "main/entry.hpp"
#include "support/expect_fatal.hpp"
#include "support/forked.hpp"
#include "texture/image_decoder.hpp"
#include "texture/image_texture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using orvel::texture::ColorType;
using orvel::texture::decode_image;
using orvel::texture::ImageTexture;
using orvel::texture::PixelData;
using orvel::texture::PixelFormat;
using Bytes = std::vector<std::uint8_t>;
using Shorts = std::vector<std::uint16_t>;

// Colour-type codes as a PNG header stores them.
constexpr std::uint8_t gray = 0;
constexpr std::uint8_t rgb = 2;
constexpr std::uint8_t palette = 3;
constexpr std::uint8_t gray_alpha = 4;
constexpr std::uint8_t rgba = 6;

// What the test hands the PNG encoder: samples in the PNG's own layout,
// rows top to bottom; 16-bit samples in host order.
struct PngShape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t color_type;
    std::uint8_t bit_depth;
    // Holds either 8-bit or 16-bit samples; encode sends whichever alternative is present, sized
    // in bytes.
    PixelData samples;
    // true asks for Adam7 interlacing, so the decoder must reassemble rows from passes.
    bool interlaced = false;
    std::optional<spng_trns> transparency = std::nullopt;
};

// Lets a unique_ptr free the spng context on every return, including after a failed EXPECT.
struct ContextFree {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

// Palette entries 0..3 used by the palette cases.
constexpr std::array<std::array<std::uint8_t, 3>, 4> palette_colors = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}};

std::vector<std::byte> encode(const PngShape& shape) {
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Compression and filter methods are 0, the only ones PNG defines.
    spng_ihdr header{shape.width,
                     shape.height,
                     shape.bit_depth,
                     shape.color_type,
                     0,
                     0,
                     static_cast<std::uint8_t>(shape.interlaced ? 1 : 0)};
    EXPECT_EQ(spng_set_ihdr(ctx.get(), &header), 0);
    // Palette images get a PLTE of the four colours, each opaque, and the samples are indices into
    // it.
    if (shape.color_type == palette) {
        spng_plte plte{};
        plte.n_entries = palette_colors.size();
        for (std::size_t i = 0; i < palette_colors.size(); ++i) {
            plte.entries[i] = {palette_colors[i][0], palette_colors[i][1], palette_colors[i][2], 255};
        }
        EXPECT_EQ(spng_set_plte(ctx.get(), &plte), 0);
    }
    if (shape.transparency) {
        spng_trns trns = *shape.transparency;
        EXPECT_EQ(spng_set_trns(ctx.get(), &trns), 0);
    }
    const auto [data, size] = std::visit(
        [](const auto& samples) {
            // Byte size, so 16-bit samples count two bytes each.
            return std::pair(static_cast<const void*>(samples.data()), samples.size() * sizeof samples[0]);
        },
        shape.samples);
    EXPECT_EQ(spng_encode_image(ctx.get(), data, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t length = 0;
    int error = 0;
    // The encoded buffer belongs to the caller, so it is copied into the vector and then freed.
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    EXPECT_EQ(error, 0);
    std::vector<std::byte> png(static_cast<std::byte*>(buffer), static_cast<std::byte*>(buffer) + length);
    std::free(buffer);
    return png;
}

// A tRNS key: gray pixels equal to value decode as fully transparent, as the keyed cases expect.
spng_trns gray_key(std::uint16_t value) {
    spng_trns trns{};
    trns.gray = value;
    return trns;
}

spng_trns rgb_key(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    spng_trns trns{};
    trns.red = red;
    trns.green = green;
    trns.blue = blue;
    return trns;
}

// Palette entry 0 gets alpha 0 and entry 1 alpha 128; entries past n_type3_entries decode opaque.
spng_trns palette_alpha() {
    spng_trns trns{};
    trns.n_type3_entries = 2;
    trns.type3_alpha[0] = 0;
    trns.type3_alpha[1] = 128;
    return trns;
}

std::vector<std::uint8_t> rgba_ramp(std::size_t pixels) {
    std::vector<std::uint8_t> samples(pixels * 4);
    // Multiples of 7 wrap at 256, so neighbouring samples and rows differ and a row swap shows.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    return samples;
}

// The same samples with the rows in reverse order.
std::vector<std::uint8_t> flipped(const std::vector<std::uint8_t>& samples, std::size_t row_bytes) {
    std::vector<std::uint8_t> out;
    // row-- > 0 counts down from the last row to row 0 without the unsigned index wrapping.
    for (std::size_t row = samples.size() / row_bytes; row-- > 0;) {
        out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(row * row_bytes),
                   samples.begin() + static_cast<std::ptrdiff_t>((row + 1) * row_bytes));
    }
    return out;
}

// Returns what from_data prints on stdout, which is where fallback notices go.
std::string captured_notice(std::span<const std::byte> png) {
    ::testing::internal::CaptureStdout();
    (void)ImageTexture::from_data(png);
    return ::testing::internal::GetCapturedStdout();
}

TEST(ImageTexture, EveryColourTypeIsStoredFlippedInItsFormat) {
    // In the 1-bit case, 0xA0 packs the top row's pixels 1, 0, 1 and 0x40 the bottom row's 0, 1,
    // 0. Each bit scales to 0 or 255, and with the bottom row first that gives 0, 255, 0, 255, 0,
    // 255. A transparency key turns gray into La and RGB into RGBA, with alpha 0 on matching
    // pixels. 16-bit data stored as Rgba8 keeps each sample's high byte.
    const struct {
        const char* what;
        PngShape png;
        ColorType decoded;
        PixelFormat stored;
        PixelData pixels; // bottom row first
        // La16 prints nothing although it is stored as Rgba8, unlike La8, Rgb16 and Rgba16.
        const char* notice;
    } cases[] = {
        {"gray 8", {2, 2, gray, 8, Bytes{10, 20, 30, 40}}, ColorType::L8, PixelFormat::R8, Bytes{30, 40, 10, 20}, ""},
        {"gray 1 bit, scaled to 8",
         {3, 2, gray, 1, Bytes{0xA0, 0x40}},
         ColorType::L8,
         PixelFormat::R8,
         Bytes{0, 255, 0, 255, 0, 255},
         ""},
        {"gray 16",
         {2, 2, gray, 16, Shorts{0x1234, 0xFFFF, 0x0001, 0x8000}},
         ColorType::L16,
         PixelFormat::R16,
         Shorts{0x0001, 0x8000, 0x1234, 0xFFFF},
         ""},
        {"gray 8 with a transparent key",
         {2, 2, gray, 8, Bytes{10, 20, 30, 40}, false, gray_key(20)},
         ColorType::La8,
         PixelFormat::Rgba8,
         Bytes{30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 0},
         "Unhandled color format La8, using RGBA as fallback\n"},
        {"gray+alpha 8",
         {2, 2, gray_alpha, 8, Bytes{10, 100, 20, 200, 30, 0, 40, 255}},
         ColorType::La8,
         PixelFormat::Rgba8,
         Bytes{30, 30, 30, 0, 40, 40, 40, 255, 10, 10, 10, 100, 20, 20, 20, 200},
         "Unhandled color format La8, using RGBA as fallback\n"},
        {"gray+alpha 16",
         {2, 1, gray_alpha, 16, Shorts{0x1234, 0xABCD, 0xFF00, 0x00FF}},
         ColorType::La16,
         PixelFormat::Rgba8,
         Bytes{0x12, 0x12, 0x12, 0xAB, 0xFF, 0xFF, 0xFF, 0x00},
         ""},
        {"gray 16 with a transparent key",
         {2, 1, gray, 16, Shorts{0x1234, 0x0500}, false, gray_key(0x0500)},
         ColorType::La16,
         PixelFormat::Rgba8,
         Bytes{0x12, 0x12, 0x12, 255, 0x05, 0x05, 0x05, 0},
         ""},
        {"RGB 8",
         {1, 2, rgb, 8, Bytes{1, 2, 3, 4, 5, 6}},
         ColorType::Rgb8,
         PixelFormat::Rgb8,
         Bytes{4, 5, 6, 1, 2, 3},
         ""},
        {"RGB 8 with a transparent key",
         {2, 1, rgb, 8, Bytes{1, 2, 3, 4, 5, 6}, false, rgb_key(1, 2, 3)},
         ColorType::Rgba8,
         PixelFormat::Rgba8,
         Bytes{1, 2, 3, 0, 4, 5, 6, 255},
         ""},
        {"RGB 16",
         {1, 2, rgb, 16, Shorts{0x1000, 0x2000, 0x3000, 0xFFFF, 0x0101, 0x7F00}},
         ColorType::Rgb16,
         PixelFormat::Rgba8,
         Bytes{0xFF, 0x01, 0x7F, 255, 0x10, 0x20, 0x30, 255},
         "Unhandled color format Rgb16, using RGBA as fallback\n"},
        {"RGBA 8",
         {1, 2, rgba, 8, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
         ColorType::Rgba8,
         PixelFormat::Rgba8,
         Bytes{5, 6, 7, 8, 1, 2, 3, 4},
         ""},
        {"RGBA 16",
         {1, 2, rgba, 16, Shorts{0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600, 0x0700, 0x0800}},
         ColorType::Rgba16,
         PixelFormat::Rgba8,
         Bytes{5, 6, 7, 8, 1, 2, 3, 4},
         "Unhandled color format Rgba16, using RGBA as fallback\n"},
        {"palette 8",
         {2, 2, palette, 8, Bytes{3, 0, 1, 2}},
         ColorType::Rgb8,
         PixelFormat::Rgb8,
         Bytes{0, 255, 0, 0, 0, 255, 9, 9, 9, 255, 0, 0},
         ""},
        {"palette 2 bit with alpha",
         {2, 2, palette, 2, Bytes{0x10, 0xB0}, false, palette_alpha()},
         ColorType::Rgba8,
         PixelFormat::Rgba8,
         Bytes{0, 0, 255, 255, 9, 9, 9, 255, 255, 0, 0, 0, 0, 255, 0, 128},
         ""},
        {"interlaced RGBA 8",
         {5, 3, rgba, 8, rgba_ramp(15), true},
         ColorType::Rgba8,
         PixelFormat::Rgba8,
         flipped(rgba_ramp(15), 20),
         ""},
    };
    // For the 2-bit palette, 0x10 holds indices 0 and 1 and 0xB0 indices 2 and 3. Bottom row
    // first, that is blue and (9, 9, 9) opaque, then red at alpha 0 and green at 128 from
    // palette_alpha.
    for (const auto& c : cases) {
        const std::vector<std::byte> png = encode(c.png);
        const auto decoded = decode_image(png);
        ASSERT_TRUE(decoded.has_value()) << c.what << ": " << decoded.error().description;
        EXPECT_EQ(decoded->color_type, c.decoded) << c.what;
        EXPECT_EQ(decoded->image.format, c.stored) << c.what;
        EXPECT_EQ(decoded->image.width, c.png.width) << c.what;
        EXPECT_EQ(decoded->image.height, c.png.height) << c.what;
        EXPECT_EQ(decoded->image.pixels, c.pixels) << c.what;
        EXPECT_TRUE(orvel::texture::is_consistent(decoded->image)) << c.what;
        // The same bytes go through from_data a second time, and only its stdout is compared.
        EXPECT_EQ(captured_notice(png), c.notice) << c.what;
    }
}

TEST(ImageTexture, TheDemoTextureIsAnRgba8ImageWithItsTopRowLast) {
    const auto png = orvel::main::assets::texture();
    ::testing::internal::CaptureStdout();
    const ImageTexture image = ImageTexture::from_data(png);
    // Nothing is printed because the demo file decodes straight to Rgba8.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(image.width, 128U);
    EXPECT_EQ(image.height, 128U);
    EXPECT_EQ(image.format, PixelFormat::Rgba8);
    const auto* pixels = std::get_if<Bytes>(&image.pixels);
    ASSERT_NE(pixels, nullptr);
    // 128 x 128 pixels at 4 bytes each make 65536 bytes.
    ASSERT_EQ(pixels->size(), 65536U);

    // Decoded again without the flip as the reference.
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    spng_set_png_buffer(ctx.get(), png.data(), png.size());
    Bytes top_down(65536);
    ASSERT_EQ(spng_decode_image(ctx.get(), top_down.data(), top_down.size(), SPNG_FMT_RGBA8, 0), 0);
    EXPECT_EQ(*pixels, flipped(top_down, 128 * 4));
    EXPECT_NE(*pixels, top_down) << "an image whose flip is itself proves nothing";
}

// A PNG chunk with its CRC, for inputs the encoder would refuse to write.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Works bitwise, least significant bit first. 0U - (crc & 1) is all ones only when the low bit
    // is set, so the constant is xored in only then. The start value and the final inversion are
    // those PNG's CRC uses.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

void put_u32(Bytes& out, std::uint32_t value) {
    // Big-endian, as PNG stores chunk lengths and header fields.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the payload only, while the CRC covers type and payload.
void chunk(Bytes& png, const char (&type)[5], const Bytes& payload) {
    put_u32(png, static_cast<std::uint32_t>(payload.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), payload.begin(), payload.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put_u32(png, crc32(typed));
}

std::vector<std::byte> crafted(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t color,
                               std::size_t idat_bytes, bool with_trns = false) {
    // PNG signature, then IHDR, an optional tRNS, one IDAT of zero bytes and IEND.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, width);
    put_u32(header, height);
    // Compression, filter and interlace fields are all 0.
    header.insert(header.end(), {depth, color, 0, 0, 0});
    chunk(png, "IHDR", header);
    // Two zero bytes make a gray key of 0; with it a gray image decodes to four bytes per pixel.
    if (with_trns) chunk(png, "tRNS", Bytes{0, 0});
    chunk(png, "IDAT", Bytes(idat_bytes, 0));
    chunk(png, "IEND", {});
    const auto* begin = reinterpret_cast<const std::byte*>(png.data());
    return {begin, begin + png.size()};
}

std::vector<std::byte> demo_png() {
    const auto png = orvel::main::assets::texture();
    return {png.begin(), png.end()};
}

// Keeps the first length bytes; everything after the cut is gone.
std::vector<std::byte> cut(std::vector<std::byte> png, std::size_t length) {
    png.resize(length);
    return png;
}

std::vector<std::byte> with_byte_flipped(std::vector<std::byte> png, std::size_t at) {
    // Xoring 0x40 changes the byte whatever its value; at() throws rather than writing past the
    // end.
    png.at(at) ^= std::byte{0x40};
    return png;
}

TEST(ImageTexture, BadBytesGiveTheDecodersDescription) {
    // In the demo file the 8-byte signature is followed by IHDR's length and type at 8..15, its
    // data at 16..28 and its CRC at 29..32. Flipping byte 29 therefore breaks only the stored
    // checksum, and a cut at 20 stops mid-header. The 32768-square crafted file is 8 + 25 (IHDR) +
    // 76 (IDAT with 64 bytes) + 12 (IEND) = 121 bytes. The keyed 16385-square gray file decodes at
    // 4 bytes a pixel: 16385 * 16385 * 4 = 1073872900.
    const std::size_t full = demo_png().size();
    const std::string not_png = "GIF89a, not a PNG at all";
    const struct {
        const char* what;
        std::vector<std::byte> bytes;
        std::string description; // empty: any description will do
    } cases[] = {
        {"nothing", {}, "no image data"},
        {"another format",
         {reinterpret_cast<const std::byte*>(not_png.data()),
          reinterpret_cast<const std::byte*>(not_png.data() + not_png.size())},
         "unsupported image format: no PNG signature"},
        {"signature only", cut(demo_png(), 8), ""},
        {"cut inside the header", cut(demo_png(), 20), ""},
        {"cut at the image data", cut(demo_png(), 41), ""},
        {"cut inside the image data", cut(demo_png(), full / 2), ""},
        {"header checksum broken", with_byte_flipped(demo_png(), 29), spng_strerror(SPNG_ECHUNK_CRC)},
        {"image data corrupted", with_byte_flipped(demo_png(), 100), ""},
        {"zero width", crafted(0, 4, 8, rgba, 16), spng_strerror(SPNG_EWIDTH)},
        {"4-bit RGB does not exist", crafted(4, 4, 4, rgb, 16), spng_strerror(SPNG_EBIT_DEPTH)},
        {"wider than allowed", crafted(40000, 1, 8, gray, 16), spng_strerror(SPNG_EUSER_WIDTH)},
        {"taller than allowed", crafted(1, 40000, 8, gray, 16), spng_strerror(SPNG_EUSER_HEIGHT)},
        {"huge header, tiny data", crafted(32768, 32768, 8, rgba, 64),
         "121 bytes cannot hold the data of a 32768x32768 image"},
        {"more than the decoded size allowed", crafted(16385, 16385, 1, gray, 33000, true),
         "a 16385x16385 image needs 1073872900 bytes, more than the 1073741824 allowed"},
        {"zero-filled image data", crafted(8, 8, 8, rgba, 300), ""},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_image(c.bytes);
        ASSERT_FALSE(decoded.has_value()) << c.what;
        // Every failure must carry some text, even where the exact wording is left open.
        EXPECT_FALSE(decoded.error().description.empty()) << c.what;
        if (!c.description.empty()) {
            EXPECT_EQ(decoded.error().description, c.description) << c.what;
        }
    }
}

TEST(ImageTexture, UndecodableBytesStopTheProgram) {
    // Sixteen 0x42 bytes lack the PNG signature, so decoding fails at the signature check.
    const std::vector<std::byte> bytes(16, std::byte{0x42});
    ORVEL_EXPECT_FATAL((void)ImageTexture::from_data(bytes),
                       "failed to load image texture: unsupported image format: no PNG signature");
}

// No room for the pixels is the new-handler's stop, and it has said "out of
// memory" already: the image is not blamed for it on a second line.
TEST(ImageTexture, NoRoomForThePixelsEndsWithOneOutOfMemoryLine) {
    const std::vector<std::byte> png = demo_png(); // 128 x 128 RGBA: 65536 bytes of pixels
    // Forked so the refused allocation and the exit it causes end only the child; outcome carries
    // its exit code, signal and stderr.
    const auto outcome = orvel::testing::run_forked([&png] {
        return orvel::main::run_process([&png] {
            // 60000 sits below the 65536 bytes the pixels need, so that allocation is refused.
            orvel::testing::fail_allocations_larger_than(60000);
            (void)ImageTexture::from_data(png);
            return EXIT_SUCCESS;
        });
    });
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_code, EXIT_FAILURE);
    EXPECT_EQ(outcome.err, "out of memory\n");
}

TEST(ImageTexture, FallbackNoticesAndStoredFormatsPerColourType) {
    const struct {
        ColorType type;
        const char* name;
        PixelFormat stored;
        bool notice;
    } rows[] = {
        {ColorType::L8, "L8", PixelFormat::R8, false},         {ColorType::La8, "La8", PixelFormat::Rgba8, true},
        {ColorType::L16, "L16", PixelFormat::R16, false},      {ColorType::La16, "La16", PixelFormat::Rgba8, false},
        {ColorType::Rgb8, "Rgb8", PixelFormat::Rgb8, false},   {ColorType::Rgba8, "Rgba8", PixelFormat::Rgba8, false},
        {ColorType::Rgb16, "Rgb16", PixelFormat::Rgba8, true}, {ColorType::Rgba16, "Rgba16", PixelFormat::Rgba8, true},
    };
    // Checks the mapping from each colour type to its name, stored format and notice without
    // decoding anything. Only La8, Rgb16 and Rgba16 print a notice.
    for (const auto& row : rows) {
        EXPECT_EQ(text_name(row.type), row.name);
        EXPECT_EQ(orvel::texture::stored_format(row.type), row.stored) << row.name;
        const auto notice = orvel::texture::fallback_notice(row.type);
        EXPECT_EQ(notice.has_value(), row.notice) << row.name;
        if (notice) {
            // The notice embeds the same name text_name gives, followed by a newline.
            EXPECT_EQ(*notice, std::string("Unhandled color format ") + row.name + ", using RGBA as fallback\n");
        }
    }
}

} // namespace
