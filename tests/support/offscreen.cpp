#include "support/offscreen.hpp"

#include <GLFW/glfw3.h>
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

struct FramebufferFunctions {
    void (*CreateFramebuffers)(GLsizei, GLuint*);
    void (*CreateRenderbuffers)(GLsizei, GLuint*);
    void (*NamedRenderbufferStorage)(GLuint, GLenum, GLsizei, GLsizei);
    void (*NamedFramebufferRenderbuffer)(GLuint, GLenum, GLenum, GLuint);
    GLenum (*CheckNamedFramebufferStatus)(GLuint, GLenum);
    void (*BindFramebuffer)(GLenum, GLuint);
    void (*DeleteFramebuffers)(GLsizei, const GLuint*);
    void (*DeleteRenderbuffers)(GLsizei, const GLuint*);
};

template <typename F>
void look_up(F& function, const char* name) {
    function = reinterpret_cast<F>(glfwGetProcAddress(name));
    if (function == nullptr) ADD_FAILURE() << name << " is missing";
}

FramebufferFunctions functions() {
    FramebufferFunctions f{};
    look_up(f.CreateFramebuffers, "glCreateFramebuffers");
    look_up(f.CreateRenderbuffers, "glCreateRenderbuffers");
    look_up(f.NamedRenderbufferStorage, "glNamedRenderbufferStorage");
    look_up(f.NamedFramebufferRenderbuffer, "glNamedFramebufferRenderbuffer");
    look_up(f.CheckNamedFramebufferStatus, "glCheckNamedFramebufferStatus");
    look_up(f.BindFramebuffer, "glBindFramebuffer");
    look_up(f.DeleteFramebuffers, "glDeleteFramebuffers");
    look_up(f.DeleteRenderbuffers, "glDeleteRenderbuffers");
    return f;
}

} // namespace

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    const FramebufferFunctions f = functions();
    f.CreateFramebuffers(1, &framebuffer_);
    f.CreateRenderbuffers(2, renderbuffers_.data());
    f.NamedRenderbufferStorage(renderbuffers_[0], rgba8, width, height);
    f.NamedRenderbufferStorage(renderbuffers_[1], depth_component24, width, height);
    f.NamedFramebufferRenderbuffer(framebuffer_, color_attachment0, renderbuffer_target, renderbuffers_[0]);
    f.NamedFramebufferRenderbuffer(framebuffer_, depth_attachment, renderbuffer_target, renderbuffers_[1]);
    EXPECT_EQ(f.CheckNamedFramebufferStatus(framebuffer_, framebuffer_target), framebuffer_complete);
}

OffscreenTarget::~OffscreenTarget() {
    const FramebufferFunctions f = functions();
    f.BindFramebuffer(framebuffer_target, 0);
    f.DeleteFramebuffers(1, &framebuffer_);
    f.DeleteRenderbuffers(2, renderbuffers_.data());
}

void OffscreenTarget::bind_and_clear() const {
    functions().BindFramebuffer(framebuffer_target, framebuffer_);
    gl().Viewport(0, 0, width_, height_);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(opengl::gl_enum::COLOR_BUFFER_BIT | opengl::gl_enum::DEPTH_BUFFER_BIT);
}

std::array<std::uint8_t, 4> OffscreenTarget::pixel(int x, int y) const {
    return pixels().at(static_cast<std::size_t>(y * width_ + x));
}

std::vector<std::array<std::uint8_t, 4>> OffscreenTarget::pixels() const {
    functions().BindFramebuffer(framebuffer_target, framebuffer_);
    std::vector<std::array<std::uint8_t, 4>> result(static_cast<std::size_t>(width_ * height_));
    gl().ReadPixels(0, 0, width_, height_, opengl::gl_enum::RGBA, opengl::gl_enum::UNSIGNED_BYTE, result.data());
    return result;
}

} // namespace orvel::testing
