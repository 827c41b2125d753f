/*
 * Maps a buffer's whole store with glMapBuffer and keeps the span and the target needed to unmap
 * it later. A zero-size buffer gives an empty mapping with no GL call, and unmap treats an empty
 * span as already unmapped.
 */
#include "opengl/buffer_mapping.hpp"

#include <utility>

namespace orvel::opengl {

std::string_view describe(MappingError error) noexcept {
    switch (error) {
    case MappingError::NoPointer: return "glMapBuffer gave no pointer";
    case MappingError::StoreLost: return "glUnmapBuffer reported the store lost while it was mapped";
    }
    return "unknown mapping error";
}

std::expected<BufferMapping, MappingError> BufferMapping::map(const BufferObject& buffer, MapAccess access) {
    const GLenum target = gl_enum_of(buffer.target());
    // This returns before binding, so an empty store leaves every binding untouched.
    if (buffer.size() == 0) return BufferMapping(target, {});
    buffer.bind();
    void* mapped = gl().MapBuffer(target, access == MapAccess::ReadOnly ? gl_enum::READ_ONLY : gl_enum::WRITE_ONLY);
    if (mapped == nullptr) return std::unexpected(MappingError::NoPointer);
    return BufferMapping(target, {static_cast<std::byte*>(mapped), static_cast<std::size_t>(buffer.size())});
}

BufferMapping::BufferMapping(BufferMapping&& other) noexcept
    : target_(other.target_), bytes_(std::exchange(other.bytes_, {})) {}

BufferMapping::~BufferMapping() { (void)unmap(); }

std::expected<void, MappingError> BufferMapping::unmap() noexcept {
    if (bytes_.empty()) return {};
    // The span is cleared before asking GL, so a failed unmap is not tried again by the
    // destructor.
    bytes_ = {};
    if (gl().UnmapBuffer(target_) == gl_enum::FALSE) return std::unexpected(MappingError::StoreLost);
    return {};
}

} // namespace orvel::opengl
