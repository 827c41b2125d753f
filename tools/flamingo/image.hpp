/*
 * Holds a fixed-size image as one row-major byte vector with four bytes per pixel in R, G, B, A
 * order, zeroed on construction; set_opaque writes one pixel with full alpha, and rgba hands the
 * raw bytes to an encoder.
 */
#pragma once

// An 8-bit RGBA image that starts fully transparent black.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flamingo {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

class Image {
public:
    Image(int width, int height)
        : width_{width}, height_{height},
          rgba_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t> const& rgba() const { return rgba_; }

    void set_opaque(int column, int row, Rgb c) {
        // Pixel (column, row) starts at byte (row * width + column) * 4, so column 2, row 1 of a
        // 10-wide image starts at byte 48; column and row must lie inside the image, as the index
        // is not checked.
        std::size_t const at =
            (static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)) * 4;
        rgba_[at] = c.r;
        rgba_[at + 1] = c.g;
        rgba_[at + 2] = c.b;
        rgba_[at + 3] = 255;
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

} // namespace flamingo
