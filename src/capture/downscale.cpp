#include "capture/downscale.hpp"

#include <algorithm>
#include <array>

namespace orvel::capture {

namespace {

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

RgbaImage downscale(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
    require_consistent(image);
    RgbaImage result = blank_image(width, height);
    if (image.width == 0 || image.height == 0 || width == 0 || height == 0) return result;
    const std::uint64_t from_w = image.width;
    const std::uint64_t from_h = image.height;

    // Rows first: each source row narrowed to `width` sums, kept unrounded so
    // the second pass divides once.
    std::vector<std::uint64_t> rows(std::size_t{width} * image.height * rgba_channels);
    for (std::uint64_t y = 0; y < from_h; ++y) {
        for (std::uint64_t d = 0; d < width; ++d) {
            std::uint64_t* sum = rows.data() + (y * width + d) * rgba_channels;
            for (std::uint64_t s = first_covered(d, from_w, width); s <= last_covered(d, from_w, width); ++s) {
                const std::uint64_t weight = overlap(s, d, from_w, width);
                const std::uint8_t* pixel = image.pixels.data() + pixel_offset(image, s, y);
                for (std::size_t c = 0; c < rgba_channels; ++c) sum[c] += weight * pixel[c];
            }
        }
    }
    // Each destination pixel's weights add up to from_w · from_h.
    const std::uint64_t total = from_w * from_h;
    for (std::uint64_t d = 0; d < height; ++d) {
        for (std::uint64_t x = 0; x < width; ++x) {
            std::array<std::uint64_t, rgba_channels> sum{};
            for (std::uint64_t s = first_covered(d, from_h, height); s <= last_covered(d, from_h, height); ++s) {
                const std::uint64_t weight = overlap(s, d, from_h, height);
                const std::uint64_t* row = rows.data() + (s * width + x) * rgba_channels;
                for (std::size_t c = 0; c < rgba_channels; ++c) sum[c] += weight * row[c];
            }
            std::uint8_t* out = result.pixels.data() + pixel_offset(result, x, d);
            for (std::size_t c = 0; c < rgba_channels; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + total / 2) / total);
            }
        }
    }
    return result;
}

} // namespace orvel::capture
