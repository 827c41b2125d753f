#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::capture {

// Rows from top to bottom, each left to right, four 8-bit components (RGBA)
// per pixel, no gaps. Every function here stops the program if `pixels` does
// not hold exactly width × height pixels.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels{};

    bool operator==(const RgbaImage&) const = default;
};

// Writes `path + ".partial"` and renames it to `path` only once it is
// complete, so a failed write never leaves a truncated PNG under `path`. The
// error names the path and the reason.
[[nodiscard]] std::expected<void, std::string> write_png(const std::string& path, const RgbaImage& image);

// Each new pixel is the average of the source area it covers, partly covered
// pixels weighted by how much of them it covers, rounded to nearest.
[[nodiscard]] RgbaImage downscale(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

struct Extent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Extent&) const = default;
};

// The box draw_label darkens: 5×7 glyphs on a 6×8 pitch, `scale` pixels per
// font pixel, one font pixel of margin all round. Empty for empty text or
// scale 0.
[[nodiscard]] Extent label_extent(std::string_view text, std::uint32_t scale) noexcept;

// White text in a darkened box whose top-left corner is (x, y), clipped to
// the image. The font has digits, lower-case letters and ". : - / ?" and a
// space; capitals draw as lower case, anything else as "?".
void draw_label(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, std::uint32_t scale);

struct Tile {
    RgbaImage image;
    std::string label;
};

// Tiles of one size, row-major in a grid of `columns` (fewer when there are
// fewer tiles), with `gap` pixels of dark background between and around
// them. Each label sits one font pixel in from its tile's top-left corner,
// at scale max(1, tile height / 90), clipped to the tile. No tiles give an
// empty image.
[[nodiscard]] RgbaImage contact_sheet(std::span<const Tile> tiles, std::uint32_t columns, std::uint32_t gap);

} // namespace orvel::capture
