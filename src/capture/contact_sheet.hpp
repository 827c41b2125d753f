#pragma once

#include "capture/rgba_image.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace orvel::capture {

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
