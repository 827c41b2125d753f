/*
 * Tests downscale, which shrinks an RGBA image by averaging each channel over the source area a
 * destination pixel covers, weighting partly covered pixels by their share and rounding halves up.
 * Same size gives a copy, and a buffer holding other than width*height*4 bytes stops fatally.
 */
#include "capture/downscale.hpp"
#include "rgba_pixels.hpp"
#include "support/expect_fatal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using orvel::capture::downscale;
using orvel::capture::RgbaImage;
using orvel::testing::image_of;

TEST(CaptureDownscale, AveragesTheCoveredArea) {
    const struct {
        const char* name;
        RgbaImage source;
        RgbaImage expected;
    } cases[] = {
        {"4x4 to 2x2, each channel its own block average, halves rounding up",
         image_of(4, 4,
                  {{0, 10, 0, 255},
                   {1, 10, 0, 255},
                   {100, 0, 8, 0},
                   {100, 0, 8, 0},
                   {2, 10, 0, 255},
                   {4, 10, 2, 255},
                   {100, 0, 8, 0},
                   {100, 4, 8, 1},
                   {255, 255, 255, 255},
                   {255, 255, 255, 255},
                   {0, 1, 2, 3},
                   {4, 5, 6, 7},
                   {255, 255, 255, 255},
                   {255, 255, 255, 254},
                   {8, 9, 10, 11},
                   {12, 13, 14, 15}}),
         image_of(2, 2, {{2, 10, 1, 255}, {100, 1, 8, 0}, {255, 255, 255, 255}, {6, 7, 8, 9}})},
        {"3 to 2 across: the middle pixel split between both",
         image_of(3, 1, {{0, 30, 255, 255}, {90, 60, 0, 255}, {255, 90, 0, 255}}),
         image_of(2, 1, {{30, 40, 170, 255}, {200, 80, 0, 255}})},
        {"3 to 2 down", image_of(1, 3, {{0, 0, 0, 0}, {90, 90, 90, 90}, {255, 255, 255, 255}}),
         image_of(1, 2, {{30, 30, 30, 30}, {200, 200, 200, 200}})},
        {"same size is a copy", image_of(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}),
         image_of(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}})},
    };
    for (const auto& c : cases) {
        // Worked case: the top-left 2x2 block has reds 0, 1, 2, 4, averaging 1.75 to 2, and blues
        // 0, 0, 0, 2, averaging 0.5 to 1; going 3 to 2 across, each output covers 1.5 pixels, so
        // red is (0 + 0.5*90)/1.5 = 30.
        EXPECT_EQ(downscale(c.source, c.expected.width, c.expected.height), c.expected) << c.name;
    }
}

TEST(CaptureDownscale, AnImageShortOfPixelsStops) {
    // A 2x2 RGBA image needs 16 bytes; 15 is one short.
    const RgbaImage short_of_pixels{2, 2, std::vector<std::uint8_t>(15)};
    ORVEL_EXPECT_FATAL(static_cast<void>(downscale(short_of_pixels, 1, 1)),
                       "an RGBA image of 2x2 pixels holds 15 bytes");
}

} // namespace
