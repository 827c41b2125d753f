#include "capture/rgba_image.hpp"
#include "support/expect_fatal.hpp"
#include "texture/image_texture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel::capture::contact_sheet;
using orvel::capture::downscale;
using orvel::capture::draw_label;
using orvel::capture::Extent;
using orvel::capture::label_extent;
using orvel::capture::RgbaImage;
using orvel::capture::Tile;
using orvel::capture::write_png;
using Rgba = std::array<std::uint8_t, 4>;

RgbaImage image_of(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& pixels) {
    RgbaImage image{width, height, {}};
    for (const Rgba& p : pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    return image;
}

RgbaImage filled(std::uint32_t width, std::uint32_t height, Rgba colour) {
    return image_of(width, height, std::vector<Rgba>(std::size_t{width} * height, colour));
}

Rgba pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Colour (x, y) of tile `index`: every pixel of every tile differs.
Rgba tile_colour(std::uint32_t index, std::uint32_t x, std::uint32_t y) {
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

class CaptureImageFiles : public ::testing::Test {
protected:
    CaptureImageFiles() { fs::create_directories(directory_); }
    ~CaptureImageFiles() override {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            names.push_back(fs::relative(entry.path(), directory_).string());
        }
        std::ranges::sort(names);
        return names;
    }

    const fs::path directory_ = fs::temp_directory_path() / ("orvel-capture-image-" + std::to_string(::getpid()));
};

TEST_F(CaptureImageFiles, WrittenPngDecodesToTheSamePixels) {
    const RgbaImage image = image_of(
        3, 2,
        {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {1, 2, 3, 4}, {250, 251, 252, 253}, {9, 99, 199, 255}});
    const std::string path = (directory_ / "still.png").string();
    const auto written = write_png(path, image);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(entries(), std::vector<std::string>{"still.png"});

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> chars{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto decoded = orvel::texture::ImageTexture::from_data(std::as_bytes(std::span(chars)));
    EXPECT_EQ(decoded.width, 3U);
    EXPECT_EQ(decoded.height, 2U);
    EXPECT_EQ(decoded.format, orvel::texture::PixelFormat::Rgba8);
    // The decoder hands rows over bottom first.
    const std::vector<std::uint8_t> bottom_up =
        image_of(
            3, 2,
            {{1, 2, 3, 4}, {250, 251, 252, 253}, {9, 99, 199, 255}, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}})
            .pixels;
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(decoded.pixels), bottom_up);
}

TEST_F(CaptureImageFiles, FailedWriteNamesThePathAndLeavesNothingBehind) {
    fs::create_directory(directory_ / "taken.png");
    const struct {
        const char* name;
        std::string path;
        RgbaImage image;
        std::string reason;
        std::vector<std::string> left;
    } cases[] = {
        {"directory does not exist",
         (directory_ / "missing" / "a.png").string(),
         filled(2, 2, {1, 2, 3, 4}),
         "No such file or directory",
         {"taken.png"}},
        {"a directory stands at the path",
         (directory_ / "taken.png").string(),
         filled(2, 2, {1, 2, 3, 4}),
         "Is a directory",
         {"taken.png"}},
        {"no pixels", (directory_ / "empty.png").string(), RgbaImage{}, "", {"taken.png"}},
    };
    for (const auto& c : cases) {
        const auto written = write_png(c.path, c.image);
        ASSERT_FALSE(written.has_value()) << c.name;
        EXPECT_TRUE(written.error().starts_with("cannot write " + c.path + ": ")) << written.error();
        EXPECT_TRUE(written.error().ends_with(c.reason)) << written.error();
        EXPECT_EQ(entries(), c.left) << c.name;
    }
}

TEST(CaptureImage, DownscaleAveragesTheCoveredArea) {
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
        EXPECT_EQ(downscale(c.source, c.expected.width, c.expected.height), c.expected) << c.name;
    }
}

TEST(CaptureImage, ContactSheetPlacesTilesRowMajorWithGaps) {
    const struct {
        const char* name;
        std::uint32_t tiles;
        std::uint32_t columns;
        std::uint32_t gap;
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
        const std::uint32_t across = (c.sheet.width - c.gap) / (w + c.gap);
        // Every pixel off the tiles has the one dark background colour.
        std::optional<Rgba> background;
        for (std::uint32_t y = 0; y < sheet.height; ++y) {
            for (std::uint32_t x = 0; x < sheet.width; ++x) {
                const std::uint32_t column = x / (w + c.gap);
                const std::uint32_t row = y / (h + c.gap);
                const std::uint32_t in_x = x % (w + c.gap);
                const std::uint32_t in_y = y % (h + c.gap);
                const std::uint32_t index = row * across + column;
                const bool on_tile = in_x >= c.gap && in_y >= c.gap && column < across && index < c.tiles;
                const Rgba p = pixel_at(sheet, x, y);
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

// Every pixel outside the label's box keeps its colour; inside, each is text
// white or the original darkened.
TEST(CaptureImage, LabelChangesPixelsOnlyInsideItsBox) {
    constexpr Rgba ground = {200, 100, 60, 128};
    constexpr Rgba white = {255, 255, 255, 255};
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
        EXPECT_EQ(box, (Extent{(6 * 6 + 1) * c.scale, 9 * c.scale})) << c.name;
        std::size_t inked = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const Rgba p = pixel_at(image, x, y);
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
        EXPECT_EQ(inked > 0, c.x < image.width) << c.name;
    }
}

TEST(CaptureImage, GlyphsDifferAndScaleByWholePixels) {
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
            ASSERT_EQ(pixel_at(thrice, x, y), pixel_at(once, x / 3, y / 3)) << x << "," << y;
        }
    }
}

TEST(CaptureImage, ContactSheetLabelsStayInTheirTilesCorner) {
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
            ASSERT_TRUE(x >= left + 2 && x < std::min(left + 2 + box.width, left + w) && y >= top + 2 &&
                        y < top + 2 + box.height)
                << "changed at " << x << "," << y;
            ++changed[row * 2 + column];
        }
    }
    for (const std::size_t count : changed) EXPECT_GT(count, 0U);
}

TEST(CaptureImage, MisuseStops) {
    const std::vector<Tile> mixed = {{filled(2, 2, {}), "a"}, {filled(3, 2, {}), "b"}};
    ORVEL_EXPECT_FATAL(static_cast<void>(contact_sheet(mixed, 2, 1)),
                       "contact sheet tiles differ in size: 2x2 and 3x2");
    const RgbaImage short_of_pixels{2, 2, std::vector<std::uint8_t>(15)};
    ORVEL_EXPECT_FATAL(static_cast<void>(downscale(short_of_pixels, 1, 1)),
                       "an RGBA image of 2x2 pixels holds 15 bytes");
}

} // namespace
