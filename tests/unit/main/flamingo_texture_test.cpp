// The committed texture atlas, assets/flamingo.png, and how the committed
// model maps onto it, checked by reading the files themselves: the demo
// embeds exactly these bytes.

#include "flamingo_obj_scan.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvel::testing::flamingo_obj;

// The header as stored in the file, plus pixels always converted to RGBA8: four bytes per texel,
// rows from the top.
struct Png {
    spng_ihdr header{};
    std::vector<std::uint8_t> rgba;

    // Offset is (row * width + column) * 4; for example, column 2, row 1 of a 128-wide image
    // starts at (128 + 2) * 4 = 520. Callers keep column and row inside the image.
    std::array<std::uint8_t, 4> texel(std::size_t column, std::size_t row) const {
        std::size_t const at = (row * header.width + column) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

// Returns nullopt if libspng fails at any step: context creation, setting the buffer, reading the
// header, sizing or decoding. Decoding requests RGBA8, so rgba holds four bytes per texel whatever
// colour type the header records.
std::optional<Png> decode_png(std::string const& bytes) {
    // The deleter frees the context on every return path, including each early nullopt.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> const ctx{spng_ctx_new(0), &spng_ctx_free};
    Png png;
    std::size_t size = 0;
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &png.header) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) {
        return std::nullopt;
    }
    // The size comes from libspng's answer for RGBA8 output, which is width * height * 4.
    png.rgba.resize(size);
    if (spng_decode_image(ctx.get(), png.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) {
        return std::nullopt;
    }
    return png;
}

// Decoded once and cached. On failure it records a test failure and caches an empty Png, so later
// tests see width 0 and an empty buffer, which their size assertions reject.
Png const& committed_png() {
    static Png const png = [] {
        auto decoded = decode_png(read_asset("assets/flamingo.png"));
        if (!decoded) {
            ADD_FAILURE() << "assets/flamingo.png does not decode";
            return Png{};
        }
        return *std::move(decoded);
    }();
    return png;
}

// The colour that must be the most frequent among opaque texels.
constexpr std::array<std::uint8_t, 3> plumage_pink{220, 126, 168};

// ================================================================ texture on the model

TEST(FlamingoTexcoords, LieInsideTheAtlasArea) {
    auto const& texcoords = committed_obj().texcoords;
    ASSERT_FALSE(texcoords.empty());
    // With a projection, minmax returns the whole Texcoord elements, hence the .u and .v below.
    auto const [u_low, u_high] = std::ranges::minmax(texcoords, {}, &Texcoord::u);
    auto const [v_low, v_high] = std::ranges::minmax(texcoords, {}, &Texcoord::v);
    EXPECT_GE(u_low.u, 0.0);
    // These bounds match the opaque corner checked below: 0.6531 * 128 = 83.6, so floor gives
    // column 83 at most; v >= 0.1875 gives (1 - v) * 128 <= 104.
    EXPECT_LE(u_high.u, 0.6531);
    EXPECT_GE(v_low.v, 0.1875);
    EXPECT_LE(v_high.v, 1.0);
}

// Not only the corners: the reader splits each quad into the fan (0,1,2),
// (0,2,3), and texturing interpolates across each triangle, so points spread
// over both triangles must all land on opaque texels too.
TEST(FlamingoTexcoords, MapEveryFaceOntoOpaqueTexels) {
    Obj const& obj = committed_obj();
    ASSERT_TRUE(obj.errors.empty()) << "the layout is broken; HasTheAssetLayoutThroughout says how";
    Png const& png = committed_png();
    ASSERT_EQ(png.header.width, 128u);
    ASSERT_EQ(png.header.height, 128u);
    // Nearest-texel lookup with v flipped because row 0 is the top; for example, u = 0.5, v = 0.75
    // gives column 64, row 32. A point outside the image counts as not opaque.
    auto opaque = [&](double u, double v) {
        double const column = std::floor(u * 128.0);
        double const row = std::floor((1.0 - v) * 128.0);
        if (column < 0.0 || column > 127.0 || row < 0.0 || row > 127.0) {
            return false;
        }
        return png.texel(static_cast<std::size_t>(column), static_cast<std::size_t>(row))[3] == 255;
    };
    // A barycentric grid with 4 steps puts 15 points on each triangle, including its corners and
    // edge points.
    constexpr int steps = 4;
    for (Object const& o : obj.objects) {
        for (Face const& f : o.faces) {
            for (auto const& [b, c] : {std::pair{1, 2}, std::pair{2, 3}}) {
                Texcoord const t0 = obj.texcoords[f.corners[0].texcoord];
                Texcoord const t1 = obj.texcoords[f.corners[static_cast<std::size_t>(b)].texcoord];
                Texcoord const t2 = obj.texcoords[f.corners[static_cast<std::size_t>(c)].texcoord];
                for (int i = 0; i <= steps; ++i) {
                    for (int j = 0; i + j <= steps; ++j) {
                        double const w1 = static_cast<double>(i) / steps;
                        double const w2 = static_cast<double>(j) / steps;
                        // Since i + j <= steps, w0 never goes negative, so every sample lies
                        // inside the triangle.
                        double const w0 = 1.0 - w1 - w2;
                        double const u = w0 * t0.u + w1 * t1.u + w2 * t2.u;
                        double const v = w0 * t0.v + w1 * t1.v + w2 * t2.v;
                        EXPECT_TRUE(opaque(u, v)) << "face on line " << f.line << " at (" << u << ", " << v << ")";
                    }
                }
            }
        }
    }
}

// ================================================================ PNG

TEST(FlamingoPng, IsA128SquareEightBitRgbaImageWithoutInterlace) {
    Png const& png = committed_png();
    EXPECT_EQ(png.header.width, 128u);
    EXPECT_EQ(png.header.height, 128u);
    EXPECT_EQ(png.header.bit_depth, 8);
    EXPECT_EQ(png.header.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    EXPECT_EQ(png.header.interlace_method, SPNG_INTERLACE_NONE);
    EXPECT_EQ(png.rgba.size(), 128u * 128u * 4u);
}

// An ASSERT stops at the first bad texel, and SCOPED_TRACE names its position. Opaque texels are
// allowed only in columns 0..83 and rows 0..103.
TEST(FlamingoPng, IsOpaqueOrTransparentBlackAndOpaqueOnlyInItsCorner) {
    Png const& png = committed_png();
    ASSERT_EQ(png.rgba.size(), 128u * 128u * 4u);
    std::size_t opaque = 0;
    for (std::size_t row = 0; row < 128; ++row) {
        for (std::size_t column = 0; column < 128; ++column) {
            auto const [r, g, b, a] = png.texel(column, row);
            SCOPED_TRACE(testing::Message() << "texel column " << column << " row " << row);
            ASSERT_TRUE(a == 0 || a == 255) << int{a};
            if (a == 0) {
                ASSERT_EQ(r | g | b, 0);
            } else {
                ++opaque;
                ASSERT_LE(column, 83u);
                ASSERT_LE(row, 103u);
            }
        }
    }
    // More than half of that 84 by 104 corner, that is more than 4368 texels, must be opaque.
    EXPECT_GT(opaque, 84u * 104u / 2);
}

// Counts the distinct RGB values of opaque texels. Pink must be strictly more common than every
// other colour, and 200 to 250 distinct colours are required as shading detail.
TEST(FlamingoPng, IsMostlyPlumagePinkWithShadingDetail) {
    Png const& png = committed_png();
    std::map<std::array<std::uint8_t, 3>, std::size_t> colours;
    // The loop steps one texel at a time, and the at + 3 bound keeps the alpha read inside the
    // buffer.
    for (std::size_t at = 0; at + 3 < png.rgba.size(); at += 4) {
        if (png.rgba[at + 3] == 255) {
            ++colours[{png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]}];
        }
    }
    ASSERT_FALSE(colours.empty());
    auto const pink = colours.find(plumage_pink);
    ASSERT_NE(pink, colours.end());
    for (auto const& [colour, count] : colours) {
        if (colour != plumage_pink) {
            EXPECT_LT(count, pink->second) << int{colour[0]} << "," << int{colour[1]} << "," << int{colour[2]};
        }
    }
    EXPECT_GE(colours.size(), 200u);
    EXPECT_LE(colours.size(), 250u);
}

} // namespace
