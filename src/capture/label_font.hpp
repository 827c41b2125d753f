#pragma once

#include "capture/rgba_image.hpp"

#include <cstdint>
#include <string_view>

namespace orvel::capture {

struct Extent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Extent&) const = default;
};

// A half-open rectangle of pixels: columns [left, right), rows [top, bottom).
struct PixelRect {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
};

// The box draw_label darkens: 5×7 glyphs on a 6×8 pitch, `scale` pixels per
// font pixel, one font pixel of margin all round. Empty for empty text or
// scale 0.
[[nodiscard]] Extent label_extent(std::string_view text, std::uint32_t scale) noexcept;

// White text in a darkened box whose top-left corner is (x, y), clipped to
// the image. The font has digits, lower-case letters and ". : - / ?" and a
// space; capitals draw as lower case, anything else as "?".
void draw_label(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, std::uint32_t scale);

// draw_label, clipped to `bounds` as well.
void draw_label_within(RgbaImage& image, PixelRect bounds, std::uint32_t x, std::uint32_t y, std::string_view text,
                       std::uint32_t scale);

} // namespace orvel::capture
