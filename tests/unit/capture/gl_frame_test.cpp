/*
 * Tests that GlFrame presents a bottom-first GL readback as top-first rows that point into the
 * buffer rather than copy it. It also tests that opaque_image builds the upright image with every
 * alpha set to 255. bytes_of flattens Rgba pixels into the byte layout the readback would fill.
 */
#include "capture/gl_frame.hpp"
#include "rgba_pixels.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using orvel::capture::GlFrame;
using orvel::testing::image_of;
using orvel::testing::Rgba;

// Channels are appended in order, so each pixel contributes four bytes, R, G, B, A.
std::vector<std::byte> bytes_of(const std::vector<Rgba>& pixels) {
    std::vector<std::byte> bytes;
    for (const Rgba& p : pixels) {
        for (const std::uint8_t channel : p) bytes.push_back(static_cast<std::byte>(channel));
    }
    return bytes;
}

// GL hands rows bottom first; the picture has them top first, opaque.
TEST(CaptureGlFrame, TheImageIsUprightAndOpaque) {
    const std::vector<std::byte> gl = bytes_of({
        {1, 2, 3, 0},
        {4, 5, 6, 7}, // bottom row
        {10, 20, 30, 40},
        {50, 60, 70, 80}, // middle row
        {90, 91, 92, 93},
        {94, 95, 96, 97}, // top row
    });
    const GlFrame frame(gl, 2, 3);
    // Rows here are 2 pixels of 4 bytes, 8 bytes each, so the last of three GL rows starts at byte
    // 16; pointer equality proves row() is a view into gl.
    EXPECT_EQ(frame.row(0).data(), gl.data() + 16) << "the top row is the last GL read";
    EXPECT_EQ(frame.row(2).data(), gl.data());
    EXPECT_EQ(frame.row(1).size(), 8U);
    // Source alphas of 0 and 7 both come out 255, so the original alpha is dropped whatever its
    // value.
    EXPECT_EQ(orvel::capture::opaque_image(frame), image_of(2, 3,
                                                            {
                                                                {90, 91, 92, 255},
                                                                {94, 95, 96, 255},
                                                                {10, 20, 30, 255},
                                                                {50, 60, 70, 255},
                                                                {1, 2, 3, 255},
                                                                {4, 5, 6, 255},
                                                            }));
}

} // namespace
