#include "capture/rgba_image.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvel::capture {

namespace {

constexpr std::size_t channels = 4;

std::size_t pixel_count(std::uint32_t width, std::uint32_t height) noexcept { return std::size_t{width} * height; }

std::size_t offset(const RgbaImage& image, std::uint64_t x, std::uint64_t y) noexcept {
    return static_cast<std::size_t>((y * image.width + x) * channels);
}

void require_consistent(const RgbaImage& image) {
    if (image.pixels.size() != pixel_count(image.width, image.height) * channels) {
        fatal(fmt::format("an RGBA image of {}x{} pixels holds {} bytes", image.width, image.height,
                          image.pixels.size()));
    }
}

RgbaImage blank(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<std::uint8_t>(pixel_count(width, height) * channels)};
}

struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};

struct BufferDeleter {
    void operator()(void* buffer) const noexcept { std::free(buffer); }
};

std::expected<std::unique_ptr<void, BufferDeleter>, int> encode(const RgbaImage& image, std::size_t& length) {
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (context == nullptr) return std::unexpected(SPNG_EMEM);
    spng_ctx* ctx = context.get();
    if (const int code = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1)) return std::unexpected(code);
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (const int code = spng_set_ihdr(ctx, &header)) return std::unexpected(code);
    if (const int code =
            spng_encode_image(ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        return std::unexpected(code);
    }
    int code = 0;
    std::unique_ptr<void, BufferDeleter> bytes(spng_get_png_buffer(ctx, &length, &code));
    if (code != 0) return std::unexpected(code);
    return bytes;
}

// x and y bound a half-open rectangle of pixels.
struct Area {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
};

Area clipped(Area area, Area bounds) noexcept {
    return {std::max(area.left, bounds.left), std::max(area.top, bounds.top), std::min(area.right, bounds.right),
            std::min(area.bottom, bounds.bottom)};
}

constexpr std::uint32_t glyph_columns = 5;
constexpr std::uint32_t glyph_rows = 7;
constexpr std::uint32_t glyph_pitch = glyph_columns + 1;

struct Glyph {
    char character;
    // One row per byte, top first; bit 4 is the leftmost column.
    std::array<std::uint8_t, glyph_rows> rows;
};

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
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto found = std::ranges::find(font, c, &Glyph::character);
    return found != font.end() ? *found : *std::ranges::find(font, '?', &Glyph::character);
}

bool glyph_pixel_set(const Glyph& g, std::uint64_t column, std::uint64_t row) noexcept {
    if (column >= glyph_columns || row >= glyph_rows) return false;
    return ((static_cast<std::uint32_t>(g.rows[row]) >> (glyph_columns - 1 - column)) & 1U) != 0;
}

void draw_label_within(RgbaImage& image, Area bounds, std::uint32_t x, std::uint32_t y, std::string_view text,
                       std::uint32_t scale) {
    const Extent extent = label_extent(text, scale);
    const Area box = clipped({x, y, std::uint64_t{x} + extent.width, std::uint64_t{y} + extent.height},
                             clipped(bounds, {0, 0, image.width, image.height}));
    for (std::uint64_t py = box.top; py < box.bottom; ++py) {
        // In font pixels from the top-left corner of the text, margin excluded.
        const std::uint64_t font_y = (py - y) / scale;
        for (std::uint64_t px = box.left; px < box.right; ++px) {
            const std::uint64_t font_x = (px - x) / scale;
            std::uint8_t* pixel = image.pixels.data() + offset(image, px, py);
            bool ink = false;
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

// For downscaling from `from` to `to` samples: destination sample d covers
// [d·from, (d+1)·from) and source sample s covers [s·to, (s+1)·to), in units
// of 1/(from·to) of the whole row, so every overlap is a whole number.
std::uint64_t overlap(std::uint64_t s, std::uint64_t d, std::uint64_t from, std::uint64_t to) noexcept {
    const std::uint64_t begin = std::max(s * to, d * from);
    const std::uint64_t end = std::min((s + 1) * to, (d + 1) * from);
    return end > begin ? end - begin : 0;
}

std::uint64_t first_covered(std::uint64_t d, std::uint64_t from, std::uint64_t to) noexcept { return d * from / to; }

std::uint64_t last_covered(std::uint64_t d, std::uint64_t from, std::uint64_t to) noexcept {
    return ((d + 1) * from - 1) / to;
}

} // namespace

std::expected<void, std::string> write_png(const std::string& path, const RgbaImage& image) {
    require_consistent(image);
    std::size_t length = 0;
    const auto bytes = encode(image, length);
    if (!bytes) return std::unexpected(fmt::format("cannot write {}: {}", path, spng_strerror(bytes.error())));

    const std::string partial = path + ".partial";
    const auto failed = [&](int error) -> std::unexpected<std::string> {
        std::remove(partial.c_str());
        return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(error)));
    };
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    if (std::fwrite(bytes->get(), 1, length, file) != length) {
        const int error = errno;
        std::fclose(file);
        return failed(error);
    }
    // Buffered data reaches the disk, and a full disk shows, only at close.
    if (std::fclose(file) != 0) return failed(errno);
    if (std::rename(partial.c_str(), path.c_str()) != 0) return failed(errno);
    return {};
}

RgbaImage downscale(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
    require_consistent(image);
    RgbaImage result = blank(width, height);
    if (image.width == 0 || image.height == 0 || width == 0 || height == 0) return result;
    const std::uint64_t from_w = image.width;
    const std::uint64_t from_h = image.height;

    // Rows first: each source row narrowed to `width` sums, kept unrounded so
    // the second pass divides once.
    std::vector<std::uint64_t> rows(std::size_t{width} * image.height * channels);
    for (std::uint64_t y = 0; y < from_h; ++y) {
        for (std::uint64_t d = 0; d < width; ++d) {
            std::uint64_t* sum = rows.data() + (y * width + d) * channels;
            for (std::uint64_t s = first_covered(d, from_w, width); s <= last_covered(d, from_w, width); ++s) {
                const std::uint64_t weight = overlap(s, d, from_w, width);
                const std::uint8_t* pixel = image.pixels.data() + offset(image, s, y);
                for (std::size_t c = 0; c < channels; ++c) sum[c] += weight * pixel[c];
            }
        }
    }
    // Each destination pixel's weights add up to from_w · from_h.
    const std::uint64_t total = from_w * from_h;
    for (std::uint64_t d = 0; d < height; ++d) {
        for (std::uint64_t x = 0; x < width; ++x) {
            std::array<std::uint64_t, channels> sum{};
            for (std::uint64_t s = first_covered(d, from_h, height); s <= last_covered(d, from_h, height); ++s) {
                const std::uint64_t weight = overlap(s, d, from_h, height);
                const std::uint64_t* row = rows.data() + (s * width + x) * channels;
                for (std::size_t c = 0; c < channels; ++c) sum[c] += weight * row[c];
            }
            std::uint8_t* out = result.pixels.data() + offset(result, x, d);
            for (std::size_t c = 0; c < channels; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + total / 2) / total);
            }
        }
    }
    return result;
}

Extent label_extent(std::string_view text, std::uint32_t scale) noexcept {
    if (text.empty() || scale == 0) return {};
    const std::uint64_t columns = text.size() * glyph_pitch - 1 + 2;
    const std::uint64_t rows = glyph_rows + 2;
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(columns * scale, UINT32_MAX)),
            static_cast<std::uint32_t>(rows * scale)};
}

void draw_label(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, std::uint32_t scale) {
    require_consistent(image);
    draw_label_within(image, {0, 0, image.width, image.height}, x, y, text, scale);
}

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
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(tiles.size(), UINT32_MAX));
    const std::uint32_t across = std::clamp(columns, 1U, count);
    const std::uint32_t down = (count + across - 1) / across;
    RgbaImage sheet = blank(across * tile_w + (across + 1) * gap, down * tile_h + (down + 1) * gap);
    constexpr std::array<std::uint8_t, channels> background = {24, 24, 24, 255};
    for (std::size_t i = 0; i < sheet.pixels.size(); i += channels) {
        std::copy(background.begin(), background.end(), sheet.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }

    const std::uint32_t scale = std::max(1U, tile_h / 90);
    const std::size_t row_bytes = std::size_t{tile_w} * channels;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t left = gap + i % across * (tile_w + gap);
        const std::uint32_t top = gap + i / across * (tile_h + gap);
        const RgbaImage& image = tiles[i].image;
        for (std::uint32_t y = 0; y < tile_h; ++y) {
            const auto source = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
            std::copy(source, source + static_cast<std::ptrdiff_t>(row_bytes),
                      sheet.pixels.begin() + static_cast<std::ptrdiff_t>(offset(sheet, left, top + y)));
        }
        draw_label_within(sheet, {left, top, std::uint64_t{left} + tile_w, std::uint64_t{top} + tile_h}, left + scale,
                          top + scale, tiles[i].label, scale);
    }
    return sheet;
}

} // namespace orvel::capture
