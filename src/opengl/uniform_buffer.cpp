/*
 * Creates the per-frame uniform store once, bound at frame_block_binding. Each write rewrites it
 * from offset 0 inside a trace span.
 */
#include "opengl/uniform_buffer.hpp"

#include "core/trace.hpp"

namespace orvel::opengl::detail {

BufferObject create_uniform_store(std::size_t bytes) {
    BufferObject buffer(BufferTarget::Uniform);
    buffer.allocate(bytes, BufferUsage::DynamicDraw);
    // The whole store is tied to the indexed binding once; later writes reuse it unchanged.
    gl().BindBufferBase(gl_enum_of(BufferTarget::Uniform), frame_block_binding, buffer.id());
    return buffer;
}

void write_uniform_store(BufferObject& buffer, std::span<const std::byte> bytes) {
    const trace::Span span("orvel::opengl::uniform_buffer", "write");
    buffer.write_at(0, bytes);
}

} // namespace orvel::opengl::detail
