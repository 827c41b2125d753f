#pragma once

#include "opengl/framebuffer.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace orvel::testing {

// The program's offscreen framebuffer (RGBA8 colour and a depth buffer) that
// desktop tests draw into and read back, so results never depend on the
// window's default framebuffer. Needs a current context (GlContext). A
// framebuffer the driver refuses fails the test that made it.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Binds the framebuffer for drawing, sets the viewport to all of it and
    // clears colour to black and depth to 1.
    void bind_and_clear() const;

    // The RGBA bytes of pixel (x, y), y counted from the bottom row.
    [[nodiscard]] std::array<std::uint8_t, 4> pixel(int x, int y) const;
    // Every pixel, rows bottom to top.
    [[nodiscard]] std::vector<std::array<std::uint8_t, 4>> pixels() const;

    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }

private:
    // Binds the framebuffer, if the driver completed one.
    void bind() const;

    int width_;
    int height_;
    std::expected<opengl::Framebuffer, std::string> framebuffer_;
};

} // namespace orvel::testing
