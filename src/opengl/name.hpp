#pragma once

#include "opengl/gl.hpp"

#include <utility>

namespace orvel::opengl {

// The sole owner of one GL name of the kind `Deleter` deletes. Copying is
// impossible; a move leaves the source owning nothing (name 0); assigning
// over a held name deletes it first; name 0 is never deleted. Every GL object
// class holds its names through one of these, so the deletion rule lives here
// only. Needs no context while empty.
template <typename Deleter>
class OwnedName {
public:
    OwnedName() noexcept = default;
    explicit OwnedName(GLuint id) noexcept : id_(id) {}

    OwnedName(const OwnedName&) = delete;
    OwnedName& operator=(const OwnedName&) = delete;
    OwnedName(OwnedName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    OwnedName& operator=(OwnedName&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~OwnedName() { reset(); }

    [[nodiscard]] GLuint id() const noexcept { return id_; }

private:
    void reset() noexcept {
        if (id_ != 0) Deleter{}(std::exchange(id_, 0));
    }

    GLuint id_ = 0;
};

struct DeleteBuffer {
    void operator()(GLuint id) const noexcept { gl().DeleteBuffers(1, &id); }
};
struct DeleteVertexArray {
    void operator()(GLuint id) const noexcept { gl().DeleteVertexArrays(1, &id); }
};
struct DeleteTexture {
    void operator()(GLuint id) const noexcept { gl().DeleteTextures(1, &id); }
};
struct DeleteShader {
    void operator()(GLuint id) const noexcept { gl().DeleteShader(id); }
};
struct DeleteProgram {
    void operator()(GLuint id) const noexcept { gl().DeleteProgram(id); }
};
struct DeleteFramebuffer {
    void operator()(GLuint id) const noexcept { gl().DeleteFramebuffers(1, &id); }
};
struct DeleteRenderbuffer {
    void operator()(GLuint id) const noexcept { gl().DeleteRenderbuffers(1, &id); }
};

using BufferName = OwnedName<DeleteBuffer>;
using VertexArrayName = OwnedName<DeleteVertexArray>;
using TextureName = OwnedName<DeleteTexture>;
using ShaderName = OwnedName<DeleteShader>;
using ProgramName = OwnedName<DeleteProgram>;
using FramebufferName = OwnedName<DeleteFramebuffer>;
using RenderbufferName = OwnedName<DeleteRenderbuffer>;

} // namespace orvel::opengl
