#pragma once

#include "opengl/gl.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace orvel::testing {

// A framebuffer of its own (RGBA8 colour and a depth buffer) that desktop
// tests draw into and read back, so results never depend on the window's
// default framebuffer. Needs a current context (GlContext). The framebuffer
// calls are the tests' own, not the program's, so they are looked up here
// rather than added to the program's function table.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    ~OffscreenTarget();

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
    int width_;
    int height_;
    opengl::GLuint framebuffer_ = 0;
    std::array<opengl::GLuint, 2> renderbuffers_{};
};

} // namespace orvel::testing
