/*
 * Wraps the program's framebuffer for desktop tests. When the driver refuses it, the constructor
 * records a test failure instead of throwing, and bind then does nothing.
 */
#include "support/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace orvel::testing {

namespace gl_enum = opengl::gl_enum;

OffscreenTarget::OffscreenTarget(int width, int height)
    : width_(width), height_(height),
      framebuffer_(opengl::Framebuffer::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
    if (!framebuffer_) ADD_FAILURE() << framebuffer_.error();
}

void OffscreenTarget::bind() const {
    if (framebuffer_) framebuffer_->bind();
}

void OffscreenTarget::bind_and_clear() const {
    bind();
    gl().Viewport(0, 0, width_, height_);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(gl_enum::COLOR_BUFFER_BIT | gl_enum::DEPTH_BUFFER_BIT);
}

std::array<std::uint8_t, 4> OffscreenTarget::pixel(int x, int y) const {
    // Reads back the whole target to get one pixel. The index is row-major from the bottom row, so
    // (2, 1) on a 4-wide target is entry 6; at() throws when the point is outside.
    return pixels().at(static_cast<std::size_t>(y * width_ + x));
}

std::vector<std::array<std::uint8_t, 4>> OffscreenTarget::pixels() const {
    bind();
    std::vector<std::array<std::uint8_t, 4>> result(static_cast<std::size_t>(width_ * height_));
    gl().ReadPixels(0, 0, width_, height_, gl_enum::RGBA, gl_enum::UNSIGNED_BYTE, result.data());
    return result;
}

} // namespace orvel::testing
