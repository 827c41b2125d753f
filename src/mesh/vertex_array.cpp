/*
 * Builds an OpenGL vertex array object from the builder's element buffer, per-vertex buffer
 * bindings and optional instance attributes, then unbinds it and returns its name. Per-vertex
 * inputs use classic attribute pointers, which take whichever buffer is bound at the call, so each
 * binding's buffer is bound before its slots are set. Instance inputs use the separate format and
 * binding calls with a divisor.
 */
#include "mesh/vertex_array.hpp"

#include <cstdint>

namespace orvel::mesh {

namespace {

namespace gl_enum = opengl::gl_enum;
// Every input is read as float values as they are, never normalised.
constexpr opengl::GLboolean not_normalized = 0;

// Classic attribute pointers take the byte offset into the bound buffer in
// the place of a pointer.
const void* buffer_offset(std::uint32_t offset) noexcept {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

} // namespace

opengl::GLuint VertexArrayObjectBuilder::build() && {
    opengl::GLuint name = 0;
    gl().GenVertexArrays(1, &name);
    gl().BindVertexArray(name);
    // Recorded in the vertex array, not in global state.
    if (element_buffer != nullptr) element_buffer->bind();

    for (const VertexBufferBinding& binding : bindings) {
        binding.buffer.get().bind();
        const auto stride = static_cast<opengl::GLsizei>(binding.stride);
        for (const AttributeSlot& slot : binding.attributes) {
            const auto first = shader::location(slot.input);
            const auto components = static_cast<opengl::GLint>(location_components(slot.input));
            // An input that spans several locations gets one pointer per location, and location c
            // reads from slot.offset + c * location_bytes.
            for (std::uint32_t c = 0; c < shader::location_count(slot.input); ++c) {
                gl().VertexAttribPointer(first + c, components, gl_enum::FLOAT, not_normalized, stride,
                                         buffer_offset(slot.offset + c * location_bytes(slot.input)));
                gl().EnableVertexAttribArray(first + c);
            }
        }
    }

    if (instance_attributes.has_value()) {
        for (const AttributeSlot& slot : *instance_attributes) {
            const auto first = shader::location(slot.input);
            const auto components = static_cast<opengl::GLint>(location_components(slot.input));
            for (std::uint32_t c = 0; c < shader::location_count(slot.input); ++c) {
                gl().VertexAttribFormat(first + c, components, gl_enum::FLOAT, not_normalized,
                                        slot.offset + c * location_bytes(slot.input));
                gl().VertexAttribBinding(first + c, instance_binding_index);
                gl().EnableVertexAttribArray(first + c);
            }
        }
        // A divisor of 1 advances the instance binding once per instance instead of once per
        // vertex.
        gl().VertexBindingDivisor(instance_binding_index, 1);
    }

    // Unbinding keeps later element buffer binds from being recorded into this array.
    gl().BindVertexArray(0);
    return name;
}

} // namespace orvel::mesh
