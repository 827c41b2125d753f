/*
 * Tests contact_sheet, which lays equally sized RGBA tiles out row-major on one dark sheet, with a
 * gap on every side of each tile, and draws each tile's label in its top-left corner, clipped to
 * the tile. Tiles of different sizes stop the program with a fatal message. Each test tile pixel
 * gets its own colour, so a sheet pixel can be traced back to the tile and position it came from.
 */
#include "capture/contact_sheet.hpp"
#include "capture/label_font.hpp"
#include "rgba_pixels.hpp"
#include "support/expect_fatal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using orvel::capture::contact_sheet;
using orvel::capture::Extent;
using orvel::capture::label_extent;
using orvel::capture::RgbaImage;
using orvel::capture::Tile;
using orvel::testing::filled;
using orvel::testing::image_of;
using orvel::testing::pixel_at;
using orvel::testing::Rgba;

// Colour (x, y) of tile `index`: every pixel of every tile differs.
Rgba tile_colour(std::uint32_t index, std::uint32_t x, std::uint32_t y) {
    // Red carries the tile index, green and blue the position; with the 6x5 tiles and at most five
    // tiles of the first test, every channel stays below 256, so no two pixels collide.
    return {static_cast<std::uint8_t>(40 * index + 1), static_cast<std::uint8_t>(10 * x),
            static_cast<std::uint8_t>(10 * y), 255};
}

RgbaImage tile_image(std::uint32_t index, std::uint32_t width, std::uint32_t height) {
    std::vector<Rgba> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) pixels.push_back(tile_colour(index, x, y));
    }
    return image_of(width, height, pixels);
}

TEST(CaptureContactSheet, PlacesTilesRowMajorWithGaps) {
    const struct {
        const char* name;
        std::uint32_t tiles;
        std::uint32_t columns;
        std::uint32_t gap;
        // Expected size: n tiles across take n*w + (n+1)*gap, since a gap borders every side; five
        // 6x5 tiles in three columns with gap 4 give 3*6+4*4 = 34 by 2*5+3*4 = 22. Fewer tiles
        // than columns use only as many columns as tiles, and zero columns acts as one.
        Extent sheet;
    } cases[] = {
        {"five tiles in three columns", 5, 3, 4, {3 * 6 + 4 * 4, 2 * 5 + 3 * 4}},
        {"no gap", 4, 2, 0, {2 * 6, 2 * 5}},
        {"fewer tiles than columns", 2, 4, 3, {2 * 6 + 3 * 3, 5 + 2 * 3}},
        {"zero columns means one", 2, 0, 1, {6 + 2, 2 * 5 + 3}},
    };
    constexpr std::uint32_t w = 6;
    constexpr std::uint32_t h = 5;
    for (const auto& c : cases) {
        std::vector<Tile> tiles;
        for (std::uint32_t i = 0; i < c.tiles; ++i) tiles.push_back({tile_image(i, w, h), ""});
        const RgbaImage sheet = contact_sheet(tiles, c.columns, c.gap);
        ASSERT_EQ((Extent{sheet.width, sheet.height}), c.sheet) << c.name;
        // Columns actually used, read back from the width: (34-4)/(6+4) = 3, and for two tiles
        // asked into four columns (21-3)/(6+3) = 2.
        const std::uint32_t across = (c.sheet.width - c.gap) / (w + c.gap);
        // Every pixel off the tiles has the one dark background colour.
        std::optional<Rgba> background;
        for (std::uint32_t y = 0; y < sheet.height; ++y) {
            for (std::uint32_t x = 0; x < sheet.width; ++x) {
                // Each cell is a tile plus the gap before it, so a position inside the cell below
                // the gap lies in the gap; with gap 4, x = 12 is column 1, in_x 2, hence
                // background.
                const std::uint32_t column = x / (w + c.gap);
                const std::uint32_t row = y / (h + c.gap);
                const std::uint32_t in_x = x % (w + c.gap);
                const std::uint32_t in_y = y % (h + c.gap);
                const std::uint32_t index = row * across + column;
                // Cells right of the used columns or past the last tile (the empty end of a short
                // last row) are background as well.
                const bool on_tile = in_x >= c.gap && in_y >= c.gap && column < across && index < c.tiles;
                const Rgba p = pixel_at(sheet, x, y);
                // The first off-tile pixel fixes the background colour, which must be opaque with
                // each channel under 64; every later off-tile pixel must equal it.
                if (!on_tile && !background) {
                    background = p;
                    ASSERT_LT(std::max({p[0], p[1], p[2]}), 64) << c.name;
                    ASSERT_EQ(p[3], 255) << c.name;
                }
                const Rgba expected = on_tile ? tile_colour(index, in_x - c.gap, in_y - c.gap) : *background;
                ASSERT_EQ(p, expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(CaptureContactSheet, LabelsStayInTheirTilesCorner) {
    constexpr std::uint32_t w = 40;
    constexpr std::uint32_t h = 180; // labels at scale 2
    constexpr std::uint32_t gap = 3;
    std::vector<Tile> plain;
    std::vector<Tile> labelled;
    for (std::uint32_t i = 0; i < 4; ++i) {
        plain.push_back({tile_image(i, w, h), ""});
        // The second label is far wider than its tile.
        labelled.push_back({tile_image(i, w, h), i == 1 ? "1.5 s and then some" : "0.5 s"});
    }
    // The same tiles are laid out with and without labels, so any differing pixel is label ink,
    // and the sheets must have the same size.
    const RgbaImage without = contact_sheet(plain, 2, gap);
    const RgbaImage with = contact_sheet(labelled, 2, gap);
    ASSERT_EQ((Extent{with.width, with.height}), (Extent{without.width, without.height}));
    std::array<std::size_t, 4> changed{};
    for (std::uint32_t y = 0; y < with.height; ++y) {
        for (std::uint32_t x = 0; x < with.width; ++x) {
            if (pixel_at(with, x, y) == pixel_at(without, x, y)) continue;
            ASSERT_TRUE(x >= gap && y >= gap) << "changed in the margin at " << x << "," << y;
            const std::uint32_t column = (x - gap) / (w + gap);
            const std::uint32_t row = (y - gap) / (h + gap);
            const std::uint32_t left = gap + column * (w + gap);
            const std::uint32_t top = gap + row * (h + gap);
            ASSERT_TRUE(column < 2 && row < 2) << "changed in the margin at " << x << "," << y;
            const Extent box = label_extent(labelled[row * 2 + column].label, 2);
            // Ink must sit inside the label's box at scale 2, two pixels in from the tile's
            // top-left, and end at the tile's right edge; a changed pixel in the gap between tiles
            // maps to the tile before it and fails the x < left + w bound.
            ASSERT_TRUE(x >= left + 2 && x < std::min(left + 2 + box.width, left + w) && y >= top + 2 &&
                        y < top + 2 + box.height)
                << "changed at " << x << "," << y;
            ++changed[row * 2 + column];
        }
    }
    // Each tile, the overlong label included, must show some ink, so labels are really drawn and
    // not just kept out.
    for (const std::size_t count : changed) EXPECT_GT(count, 0U);
}

TEST(CaptureContactSheet, TilesOfDifferentSizesStop) {
    const std::vector<Tile> mixed = {{filled(2, 2, {}), "a"}, {filled(3, 2, {}), "b"}};
    // The message gives both sizes as width x height, the first tile's and then the one that
    // differs.
    ORVEL_EXPECT_FATAL(static_cast<void>(contact_sheet(mixed, 2, 1)),
                       "contact sheet tiles differ in size: 2x2 and 3x2");
}

} // namespace
