/*
 * Builds an offscreen framebuffer with the direct-state-access calls, which take names and so need
 * no binding during creation. The framebuffer name and both renderbuffer names go into one owning
 * object as soon as they exist. When that object holds a name, its destructor and its move
 * assignment rebind the default framebuffer before the owned names are deleted.
 */
#include "opengl/framebuffer.hpp"

#include <fmt/format.h>

#include <utility>

namespace orvel::opengl {

std::expected<Framebuffer, std::string> Framebuffer::create(std::uint32_t width, std::uint32_t height) {
    const auto& api = gl();
    GLuint name = 0;
    std::array<GLuint, 2> renderbuffers{};
    api.CreateFramebuffers(1, &name);
    api.CreateRenderbuffers(2, renderbuffers.data());
    // Owned from here on, so a refusal below still deletes all three.
    Framebuffer framebuffer(name, renderbuffers, width, height);
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    api.NamedRenderbufferStorage(renderbuffers[0], gl_enum::RGBA8, w, h);
    api.NamedRenderbufferStorage(renderbuffers[1], gl_enum::DEPTH_COMPONENT24, w, h);
    api.NamedFramebufferRenderbuffer(name, gl_enum::COLOR_ATTACHMENT0, gl_enum::RENDERBUFFER, renderbuffers[0]);
    api.NamedFramebufferRenderbuffer(name, gl_enum::DEPTH_ATTACHMENT, gl_enum::RENDERBUFFER, renderbuffers[1]);
    // The status is checked only after both attachments. On failure, the message is returned and
    // the local framebuffer deletes all three names.
    const GLenum status = api.CheckNamedFramebufferStatus(name, gl_enum::FRAMEBUFFER);
    if (status != gl_enum::FRAMEBUFFER_COMPLETE) {
        // The status is printed as at least four upper-case hex digits, next to the requested
        // size.
        return std::unexpected(fmt::format("the driver cannot draw offscreen at {}x{} (framebuffer status 0x{:04X})",
                                           width, height, status));
    }
    return framebuffer;
}

Framebuffer::Framebuffer(GLuint framebuffer, std::array<GLuint, 2> renderbuffers, std::uint32_t width,
                         std::uint32_t height) noexcept
    : depth_(renderbuffers[1]), colour_(renderbuffers[0]), framebuffer_(framebuffer), width_(width), height_(height) {}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
    if (this != &other) {
        // Unbinding comes first because the moves below delete the names this object held.
        unbind_if_owned();
        framebuffer_ = std::move(other.framebuffer_);
        colour_ = std::move(other.colour_);
        depth_ = std::move(other.depth_);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

// A moved-from framebuffer holds name 0, so it leaves the current binding alone.
Framebuffer::~Framebuffer() { unbind_if_owned(); }

void Framebuffer::unbind_if_owned() const noexcept {
    // Nothing may go on drawing into names that are about to go.
    if (framebuffer_.id() != 0) gl().BindFramebuffer(gl_enum::FRAMEBUFFER, 0);
}

void Framebuffer::bind() const { gl().BindFramebuffer(gl_enum::FRAMEBUFFER, framebuffer_.id()); }

} // namespace orvel::opengl
