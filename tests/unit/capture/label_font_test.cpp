/*
 * Tests draw_label and label_extent. Drawing changes only pixels inside the extent's box, and each
 * changed pixel becomes white text or the ground darkened to a fixed shade. The label is clipped
 * at the image's edges. Each supported character draws differently, upper case draws like lower
 * case, and '#' draws like '?'. A scale of n turns each font pixel into an n-by-n block.
 */
#include "capture/label_font.hpp"
#include "rgba_pixels.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using orvel::capture::draw_label;
using orvel::capture::Extent;
using orvel::capture::label_extent;
using orvel::capture::RgbaImage;
using orvel::testing::filled;
using orvel::testing::pixel_at;
using orvel::testing::Rgba;

// Every pixel outside the label's box keeps its colour; inside, each is text
// white or the original darkened.
TEST(CaptureLabelFont, LabelChangesPixelsOnlyInsideItsBox) {
    constexpr Rgba ground = {200, 100, 60, 128};
    constexpr Rgba white = {255, 255, 255, 255};
    // The shade is the ground at a quarter with alpha made opaque: 200/4=50, 100/4=25, 60/4=15,
    // while the ground's alpha 128 becomes 255.
    constexpr Rgba shaded = {50, 25, 15, 255};
    const struct {
        const char* name;
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t scale;
    } cases[] = {
        {"inside", 3, 4, 1},
        {"doubled", 2, 1, 2},
        {"cut by the right edge", 30, 2, 1},
        {"cut by the bottom edge", 1, 15, 1},
        {"beyond the image", 40, 0, 1},
    };
    const std::string_view text = "12.5 s";
    for (const auto& c : cases) {
        RgbaImage image = filled(40, 20, ground);
        draw_label(image, c.x, c.y, text, c.scale);
        const Extent box = label_extent(text, c.scale);
        // Six characters in 6-pixel cells plus one extra column, by 9 rows, all times the scale;
        // at scale 2 that is 74 by 18.
        EXPECT_EQ(box, (Extent{(6 * 6 + 1) * c.scale, 9 * c.scale})) << c.name;
        std::size_t inked = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const Rgba p = pixel_at(image, x, y);
                // The box test uses the full extent even where it runs past the image, so clipping
                // may neither wrap to the next row nor spill outside the box.
                const bool inside = x >= c.x && x < c.x + box.width && y >= c.y && y < c.y + box.height;
                if (!inside) {
                    ASSERT_EQ(p, ground) << c.name << " at " << x << "," << y;
                } else if (p == white) {
                    ++inked;
                } else {
                    ASSERT_EQ(p, shaded) << c.name << " at " << x << "," << y;
                }
            }
        }
        // At x 40 the label starts past the 40-pixel-wide image and nothing may be inked; every
        // other case, even one cut by an edge, must show some white.
        EXPECT_EQ(inked > 0, c.x < image.width) << c.name;
    }
}

TEST(CaptureLabelFont, GlyphsDifferAndScaleByWholePixels) {
    // Draws onto black of exactly the label's size, so two results are equal only when every pixel
    // matches.
    const auto drawn = [](std::string_view text, std::uint32_t scale) {
        const Extent box = label_extent(text, scale);
        RgbaImage image = filled(box.width, box.height, {0, 0, 0, 255});
        draw_label(image, 0, 0, text, scale);
        return image;
    };
    const std::string_view characters = "0123456789.:-/? abcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        for (std::size_t j = i + 1; j < characters.size(); ++j) {
            EXPECT_NE(drawn(characters.substr(i, 1), 1), drawn(characters.substr(j, 1), 1))
                << characters[i] << " and " << characters[j];
        }
    }
    EXPECT_EQ(drawn("AZ", 1), drawn("az", 1));
    EXPECT_EQ(drawn("#", 1), drawn("?", 1));

    const RgbaImage once = drawn("9.5 s", 1);
    const RgbaImage thrice = drawn("9.5 s", 3);
    ASSERT_EQ(thrice.width, once.width * 3);
    for (std::uint32_t y = 0; y < thrice.height; ++y) {
        for (std::uint32_t x = 0; x < thrice.width; ++x) {
            // Each scaled pixel repeats the unscaled one at the divided coordinates, for example
            // 7,4 at scale 3 repeats 2,1.
            ASSERT_EQ(pixel_at(thrice, x, y), pixel_at(once, x / 3, y / 3)) << x << "," << y;
        }
    }
}

} // namespace
