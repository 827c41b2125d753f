#include "support/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace orvel::testing {

namespace {

namespace gl_enum = opengl::gl_enum;

} // namespace

// The framebuffer calls are in the program's table, for the offline renderer.
OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    const auto& f = gl();
    f.CreateFramebuffers(1, &framebuffer_);
    f.CreateRenderbuffers(2, renderbuffers_.data());
    f.NamedRenderbufferStorage(renderbuffers_[0], gl_enum::RGBA8, width, height);
    f.NamedRenderbufferStorage(renderbuffers_[1], gl_enum::DEPTH_COMPONENT24, width, height);
    f.NamedFramebufferRenderbuffer(framebuffer_, gl_enum::COLOR_ATTACHMENT0, gl_enum::RENDERBUFFER, renderbuffers_[0]);
    f.NamedFramebufferRenderbuffer(framebuffer_, gl_enum::DEPTH_ATTACHMENT, gl_enum::RENDERBUFFER, renderbuffers_[1]);
    EXPECT_EQ(f.CheckNamedFramebufferStatus(framebuffer_, gl_enum::FRAMEBUFFER), gl_enum::FRAMEBUFFER_COMPLETE);
}

OffscreenTarget::~OffscreenTarget() {
    const auto& f = gl();
    f.BindFramebuffer(gl_enum::FRAMEBUFFER, 0);
    f.DeleteFramebuffers(1, &framebuffer_);
    f.DeleteRenderbuffers(2, renderbuffers_.data());
}

void OffscreenTarget::bind_and_clear() const {
    gl().BindFramebuffer(gl_enum::FRAMEBUFFER, framebuffer_);
    gl().Viewport(0, 0, width_, height_);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(gl_enum::COLOR_BUFFER_BIT | gl_enum::DEPTH_BUFFER_BIT);
}

std::array<std::uint8_t, 4> OffscreenTarget::pixel(int x, int y) const {
    return pixels().at(static_cast<std::size_t>(y * width_ + x));
}

std::vector<std::array<std::uint8_t, 4>> OffscreenTarget::pixels() const {
    gl().BindFramebuffer(gl_enum::FRAMEBUFFER, framebuffer_);
    std::vector<std::array<std::uint8_t, 4>> result(static_cast<std::size_t>(width_ * height_));
    gl().ReadPixels(0, 0, width_, height_, gl_enum::RGBA, gl_enum::UNSIGNED_BYTE, result.data());
    return result;
}

} // namespace orvel::testing
