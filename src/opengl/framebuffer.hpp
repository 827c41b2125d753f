#pragma once

#include "opengl/gl.hpp"
#include "opengl/name.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>

namespace orvel::opengl {

// An offscreen framebuffer of a fixed size with an RGBA8 colour and a 24-bit
// depth renderbuffer: what the capture and the desktop tests draw into
// instead of a window, so the picture has the asked size whatever the screen.
// Sole owner of its three GL names; a moved-from framebuffer owns none.
class Framebuffer {
public:
    // Needs a current context. Fails when the driver will not complete it.
    [[nodiscard]] static std::expected<Framebuffer, std::string> create(std::uint32_t width, std::uint32_t height);

    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    Framebuffer(Framebuffer&& other) noexcept = default;
    Framebuffer& operator=(Framebuffer&& other) noexcept;
    ~Framebuffer();

    // Drawing and reading both go here from now on.
    void bind() const;

    [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t height() const noexcept { return height_; }

private:
    Framebuffer(GLuint framebuffer, std::array<GLuint, 2> renderbuffers, std::uint32_t width,
                std::uint32_t height) noexcept;
    // Leaves the default framebuffer bound when this one is about to go.
    void unbind_if_owned() const noexcept;

    // Declared so that destruction deletes the framebuffer first, then its
    // colour and depth renderbuffers.
    RenderbufferName depth_;
    RenderbufferName colour_;
    FramebufferName framebuffer_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

} // namespace orvel::opengl
