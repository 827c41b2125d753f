/*
 * Lays equal-sized RGBA tiles out row-major on a dark background and stamps each tile's label into
 * its corner. It first checks every tile against the first one's size and stops through fatal on
 * any mismatch, then sizes and fills the sheet, copies each tile in row by row and draws its label
 * clipped to that tile.
 */
#include "capture/contact_sheet.hpp"

#include "capture/label_font.hpp"
#include "core/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvel::capture {

RgbaImage contact_sheet(std::span<const Tile> tiles, std::uint32_t columns, std::uint32_t gap) {
    if (tiles.empty()) return {};
    const std::uint32_t tile_w = tiles.front().image.width;
    const std::uint32_t tile_h = tiles.front().image.height;
    for (const Tile& tile : tiles) {
        require_consistent(tile.image);
        if (tile.image.width != tile_w || tile.image.height != tile_h) {
            fatal(fmt::format("contact sheet tiles differ in size: {}x{} and {}x{}", tile_w, tile_h, tile.image.width,
                              tile.image.height));
        }
    }
    // Capped so the grid arithmetic below stays in 32 bits.
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(tiles.size(), UINT32_MAX));
    const std::uint32_t across = std::clamp(columns, 1U, count);
    // Rows round up: 10 tiles in 4 columns give (10 + 3) / 4 = 3 rows, the last holding two.
    const std::uint32_t down = (count + across - 1) / across;
    // With 4 columns of 480-pixel tiles and a gap of 8, the sheet is 4 * 480 + 5 * 8 = 1960 pixels
    // wide.
    RgbaImage sheet = blank_image(across * tile_w + (across + 1) * gap, down * tile_h + (down + 1) * gap);
    constexpr std::array<std::uint8_t, rgba_channels> background = {24, 24, 24, 255};
    for (std::size_t i = 0; i < sheet.pixels.size(); i += rgba_channels) {
        std::copy(background.begin(), background.end(), sheet.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // A 270-pixel-tall tile gets scale 3; tiles under 180 pixels get 1.
    const std::uint32_t scale = std::max(1U, tile_h / 90);
    const std::size_t row_bytes = std::size_t{tile_w} * rgba_channels;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t left = gap + i % across * (tile_w + gap);
        const std::uint32_t top = gap + i / across * (tile_h + gap);
        const RgbaImage& image = tiles[i].image;
        for (std::uint32_t y = 0; y < tile_h; ++y) {
            const auto source = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
            std::copy(source, source + static_cast<std::ptrdiff_t>(row_bytes),
                      sheet.pixels.begin() + static_cast<std::ptrdiff_t>(pixel_offset(sheet, left, top + y)));
        }
        // The clip rectangle's far edges are widened to 64 bits, so left + tile_w cannot wrap.
        draw_label_within(sheet, PixelRect{left, top, std::uint64_t{left} + tile_w, std::uint64_t{top} + tile_h},
                          left + scale, top + scale, tiles[i].label, scale);
    }
    return sheet;
}

} // namespace orvel::capture
