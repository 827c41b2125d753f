#pragma once

#include "mesh/layout.hpp"
#include "opengl/buffer.hpp"
#include "opengl/gl.hpp"
#include "opengl/name.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvel::mesh {

// The vertex-buffer binding index from which every per-instance input is
// read; each draw attaches the instance buffer there.
inline constexpr opengl::GLuint instance_binding_index = 15;

// The sole owner of one GL vertex array name. The mesh buffer and every mesh
// entry share it; the name is deleted when the last of them goes.
//
// It also knows how many bytes of indices the element buffer recorded in it
// holds, so that a draw can refuse indices beyond them; whoever grows that
// buffer says so with `set_index_bytes`.
class VertexArrayObject {
public:
    VertexArrayObject(opengl::GLuint id, std::uint64_t index_bytes) noexcept : name_(id), index_bytes_(index_bytes) {}

    [[nodiscard]] opengl::GLuint id() const noexcept { return name_.id(); }
    [[nodiscard]] std::uint64_t index_bytes() const noexcept { return index_bytes_; }
    void set_index_bytes(std::uint64_t bytes) noexcept { index_bytes_ = bytes; }

private:
    opengl::VertexArrayName name_;
    std::uint64_t index_bytes_;
};

// One per-vertex buffer and the inputs read from it, `stride` bytes apart.
struct VertexBufferBinding {
    std::reference_wrapper<const opengl::BufferObject> buffer;
    std::vector<AttributeSlot> attributes;
    std::uint32_t stride = 0;
};

// A description of vertex inputs, filled in as a plain record and turned into
// a GL vertex array by `build`. Per-vertex inputs use classic attribute
// pointers into their bindings; per-instance inputs use the attribute-format
// API on `instance_binding_index`, advancing once per instance, with no
// buffer attached until a draw attaches one.
struct VertexArrayObjectBuilder {
    std::vector<VertexBufferBinding> bindings;
    const opengl::BufferObject* element_buffer = nullptr;
    std::optional<std::vector<AttributeSlot>> instance_attributes;

    // Leaves no vertex array bound; the caller owns the returned name and
    // wraps it in a VertexArrayObject.
    [[nodiscard]] opengl::GLuint build() &&;
};

} // namespace orvel::mesh
