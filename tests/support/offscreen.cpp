#include "support/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace orvel::testing {

namespace {

using opengl::GLenum;
using opengl::GLsizei;
using opengl::GLuint;

constexpr GLenum framebuffer_target = 0x8D40;
constexpr GLenum renderbuffer_target = 0x8D41;
constexpr GLenum rgba8 = 0x8058;
constexpr GLenum depth_component24 = 0x81A6;
constexpr GLenum color_attachment0 = 0x8CE0;
constexpr GLenum depth_attachment = 0x8D00;
constexpr GLenum framebuffer_complete = 0x8CD5;

} // namespace

// The framebuffer calls are in the program's table, for the offline renderer.
OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    const auto& f = gl();
    f.CreateFramebuffers(1, &framebuffer_);
    f.CreateRenderbuffers(2, renderbuffers_.data());
    f.NamedRenderbufferStorage(renderbuffers_[0], rgba8, width, height);
    f.NamedRenderbufferStorage(renderbuffers_[1], depth_component24, width, height);
    f.NamedFramebufferRenderbuffer(framebuffer_, color_attachment0, renderbuffer_target, renderbuffers_[0]);
    f.NamedFramebufferRenderbuffer(framebuffer_, depth_attachment, renderbuffer_target, renderbuffers_[1]);
    EXPECT_EQ(f.CheckNamedFramebufferStatus(framebuffer_, framebuffer_target), framebuffer_complete);
}

OffscreenTarget::~OffscreenTarget() {
    const auto& f = gl();
    f.BindFramebuffer(framebuffer_target, 0);
    f.DeleteFramebuffers(1, &framebuffer_);
    f.DeleteRenderbuffers(2, renderbuffers_.data());
}

void OffscreenTarget::bind_and_clear() const {
    gl().BindFramebuffer(framebuffer_target, framebuffer_);
    gl().Viewport(0, 0, width_, height_);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(opengl::gl_enum::COLOR_BUFFER_BIT | opengl::gl_enum::DEPTH_BUFFER_BIT);
}

std::array<std::uint8_t, 4> OffscreenTarget::pixel(int x, int y) const {
    return pixels().at(static_cast<std::size_t>(y * width_ + x));
}

std::vector<std::array<std::uint8_t, 4>> OffscreenTarget::pixels() const {
    gl().BindFramebuffer(framebuffer_target, framebuffer_);
    std::vector<std::array<std::uint8_t, 4>> result(static_cast<std::size_t>(width_ * height_));
    gl().ReadPixels(0, 0, width_, height_, opengl::gl_enum::RGBA, opengl::gl_enum::UNSIGNED_BYTE, result.data());
    return result;
}

} // namespace orvel::testing
