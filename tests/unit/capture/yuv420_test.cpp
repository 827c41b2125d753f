/*
 * Runs rgba_to_yuv420 on tiny frames. RGBA bytes go in, in the bottom-to-top row order GL reads
 * them. The output holds a full-size Y plane with rows top first, then U and V planes at half
 * resolution in each direction. Each colour maps to fixed values, and alpha plays no part.
 */
#include "capture/yuv420.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using orvel::capture::rgba_to_yuv420;
using orvel::capture::yuv420_bytes;
using Rgba = std::array<std::uint8_t, 4>;
using Bytes = std::vector<std::uint8_t>;

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba clear_red{255, 0, 0, 0};
constexpr Rgba grey{128, 128, 128, 7};

TEST(Yuv420, PlanesInTheEncodersReading) {
    const struct {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<Rgba> gl_pixels; // rows bottom to top, as GL reads them
        Bytes y;                     // rows top to bottom
        Bytes u;
        // Take the case "each chroma sample is its 2x2 mean". The U values of red, black, green
        // and black are 90, 128, 54 and 128, whose mean is 100. Their V values, 240, 128, 34 and
        // 128, give 132.5, written as 133.
        Bytes v;
    } cases[] = {
        {"black", 2, 2, {black, black, black, black}, {16, 16, 16, 16}, {128}, {128}},
        {"white", 2, 2, {white, white, white, white}, {235, 235, 235, 235}, {128}, {128}},
        {"mid grey has no colour", 2, 2, {grey, grey, grey, grey}, {126, 126, 126, 126}, {128}, {128}},
        {"red", 2, 2, {red, red, red, red}, {81, 81, 81, 81}, {90}, {240}},
        {"green", 2, 2, {green, green, green, green}, {145, 145, 145, 145}, {54}, {34}},
        {"blue", 2, 2, {blue, blue, blue, blue}, {41, 41, 41, 41}, {240}, {110}},
        {"alpha is ignored", 2, 2, {clear_red, clear_red, clear_red, clear_red}, {81, 81, 81, 81}, {90}, {240}},
        {"the bottom row read first comes last",
         2,
         4,
         {red, red, red, red, blue, blue, blue, blue},
         {41, 41, 41, 41, 81, 81, 81, 81},
         {240, 90},
         {110, 240}},
        {"columns keep their order",
         4,
         2,
         {red, red, blue, blue, red, red, blue, blue},
         {81, 81, 41, 41, 81, 81, 41, 41},
         {90, 240},
         {240, 110}},
        {"each chroma sample is its 2x2 mean", 2, 2, {red, black, green, black}, {145, 16, 81, 16}, {100}, {133}},
        {"half red is half as red", 2, 2, {red, black, black, red}, {16, 81, 81, 16}, {109}, {184}},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> gl;
        for (const Rgba& p : c.gl_pixels) {
            for (const std::uint8_t channel : p) gl.push_back(static_cast<std::byte>(channel));
        }
        // One byte past the frame shows a write beyond it.
        const std::size_t size = yuv420_bytes(c.width, c.height);
        // The buffer is one byte longer than the frame and only the first size bytes are passed
        // in, so a changed last byte means a write past the span.
        std::vector<std::byte> out(size + 1, std::byte{0xEE});
        rgba_to_yuv420(orvel::capture::GlFrame(gl, c.width, c.height), std::span(out).first(size));

        const std::size_t luma = std::size_t{c.width} * c.height;
        // Each chroma plane has one sample per 2x2 block, a quarter of the luma count; a 4x2 frame
        // has 8 luma and 2 chroma bytes per plane.
        const std::size_t chroma = luma / 4;
        const auto plane = [&](std::size_t from, std::size_t count) {
            Bytes bytes;
            for (std::size_t i = from; i < from + count; ++i) bytes.push_back(static_cast<std::uint8_t>(out[i]));
            return bytes;
        };
        ASSERT_EQ(size, luma + 2 * chroma) << c.name;
        // With rows reversed, the 2x2 input red, black / green, black, read bottom row first,
        // gives Y 145, 16 then 81, 16.
        EXPECT_EQ(plane(0, luma), c.y) << c.name;
        EXPECT_EQ(plane(luma, chroma), c.u) << c.name;
        EXPECT_EQ(plane(luma + chroma, chroma), c.v) << c.name;
        EXPECT_EQ(out[size], std::byte{0xEE}) << c.name;
    }
}

} // namespace
