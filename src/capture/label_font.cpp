/*
 * Draws short labels into an RgbaImage with a built-in 5×7 bitmap font. label_extent sizes the box
 * from the text length and the scale. draw_label_within clips that box to the image and to the
 * caller's bounds, then maps each pixel back to a font pixel, a character and a glyph bit,
 * painting ink white and darkening the rest. draw_label is the same call with the whole image as
 * bounds.
 */
#include "capture/label_font.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvel::capture {

namespace {

// Intersection of two rectangles; when they do not overlap, left ends up ≥ right or top ≥ bottom,
// and loops over the result run zero times.
PixelRect clipped(PixelRect area, PixelRect bounds) noexcept {
    return {std::max(area.left, bounds.left), std::max(area.top, bounds.top), std::min(area.right, bounds.right),
            std::min(area.bottom, bounds.bottom)};
}

constexpr std::uint32_t glyph_columns = 5;
constexpr std::uint32_t glyph_rows = 7;
// One blank column between glyphs; label_extent and draw_label_within both step from one character
// to the next by this pitch.
constexpr std::uint32_t glyph_pitch = glyph_columns + 1;

struct Glyph {
    char character;
    // One row per byte, top first; bit 4 is the leftmost column.
    std::array<std::uint8_t, glyph_rows> rows;
};

// Each row uses only the low glyph_columns bits. Lookup is a linear search by character, so the
// order of entries does not matter, and a character listed twice resolves to its first entry.
constexpr std::array<Glyph, 43> font = {{
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100}},
    {' ', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'b', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b11110}},
    {'c', {0b00000, 0b00000, 0b01110, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'d', {0b00001, 0b00001, 0b01101, 0b10011, 0b10001, 0b10001, 0b01111}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'f', {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000}},
    {'g', {0b00000, 0b01111, 0b10001, 0b10001, 0b01111, 0b00001, 0b01110}},
    {'h', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'i', {0b00100, 0b00000, 0b01100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'j', {0b00010, 0b00000, 0b00110, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'k', {0b10000, 0b10000, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010}},
    {'l', {0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001}},
    {'n', {0b00000, 0b00000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'o', {0b00000, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'p', {0b00000, 0b00000, 0b11110, 0b10001, 0b11110, 0b10000, 0b10000}},
    {'q', {0b00000, 0b00000, 0b01101, 0b10011, 0b01111, 0b00001, 0b00001}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000}},
    {'s', {0b00000, 0b00000, 0b01110, 0b10000, 0b01110, 0b00001, 0b11110}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
    {'u', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101}},
    {'v', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'w', {0b00000, 0b00000, 0b10001, 0b10001, 0b10101, 0b10101, 0b01010}},
    {'x', {0b00000, 0b00000, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001}},
    {'y', {0b00000, 0b00000, 0b10001, 0b10001, 0b01111, 0b00001, 0b01110}},
    {'z', {0b00000, 0b00000, 0b11111, 0b00010, 0b00100, 0b01000, 0b11111}},
}};

const Glyph& glyph(char c) noexcept {
    // Capitals fold to lower case because the font holds only lower-case letters; a character
    // missing from the table falls back to the '?' entry, which the table contains.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto found = std::ranges::find(font, c, &Glyph::character);
    return found != font.end() ? *found : *std::ranges::find(font, '?', &Glyph::character);
}

bool glyph_pixel_set(const Glyph& g, std::uint64_t column, std::uint64_t row) noexcept {
    // Column 5 of each 6-wide pitch and any row past 6 are blank, which gives the gap between
    // glyphs and the bottom margin.
    if (column >= glyph_columns || row >= glyph_rows) return false;
    // Bit 4 is column 0: for column 2 the row byte shifts right by 2, and its lowest bit is the
    // pixel.
    return ((static_cast<std::uint32_t>(g.rows[row]) >> (glyph_columns - 1 - column)) & 1U) != 0;
}

} // namespace

Extent label_extent(std::string_view text, std::uint32_t scale) noexcept {
    if (text.empty() || scale == 0) return {};
    // Each character takes a pitch of 6, minus the gap after the last one, plus one margin column
    // on each side. "ab" at scale 2 gives (2·6−1+2)·2 = 26 wide and (7+2)·2 = 18 high. The width
    // is capped at UINT32_MAX for very long text.
    const std::uint64_t columns = text.size() * glyph_pitch - 1 + 2;
    const std::uint64_t rows = glyph_rows + 2;
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(columns * scale, UINT32_MAX)),
            static_cast<std::uint32_t>(rows * scale)};
}

void draw_label(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, std::uint32_t scale) {
    draw_label_within(image, {0, 0, image.width, image.height}, x, y, text, scale);
}

void draw_label_within(RgbaImage& image, PixelRect bounds, std::uint32_t x, std::uint32_t y, std::string_view text,
                       std::uint32_t scale) {
    require_consistent(image);
    const Extent extent = label_extent(text, scale);
    // Right and bottom are computed in 64 bits so that x plus the width cannot wrap. The bounds
    // are first trimmed to the image, so every pixel in box lies inside the image.
    const PixelRect box = clipped({x, y, std::uint64_t{x} + extent.width, std::uint64_t{y} + extent.height},
                                  clipped(bounds, {0, 0, image.width, image.height}));
    for (std::uint64_t py = box.top; py < box.bottom; ++py) {
        // In font pixels from the top-left corner of the text, margin excluded.
        const std::uint64_t font_y = (py - y) / scale;
        for (std::uint64_t px = box.left; px < box.right; ++px) {
            const std::uint64_t font_x = (px - x) / scale;
            std::uint8_t* pixel = image.pixels.data() + pixel_offset(image, px, py);
            bool ink = false;
            // A font_x or font_y of 0 is the left or top margin. Past those, removing the margin
            // gives the character index and its column within the pitch. With scale 3 and x = 10,
            // pixel 31 gives font_x 7, character 1 and column 0.
            if (font_x >= 1 && font_y >= 1) {
                const std::uint64_t character = (font_x - 1) / glyph_pitch;
                if (character < text.size()) {
                    ink = glyph_pixel_set(glyph(text[character]), (font_x - 1) % glyph_pitch, font_y - 1);
                }
            }
            // The box keeps a quarter of the picture's brightness; it is made
            // opaque so the label reads the same whatever the frame's alpha.
            for (std::size_t c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(ink ? 255 : pixel[c] / 4);
            pixel[3] = 255;
        }
    }
}

} // namespace orvel::capture
