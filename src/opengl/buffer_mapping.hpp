#pragma once

#include "opengl/buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace orvel::opengl {

enum class MapAccess : std::uint8_t { ReadOnly, WriteOnly };

enum class MappingError : std::uint8_t {
    NoPointer, // glMapBuffer refused
    StoreLost, // glUnmapBuffer answered GL_FALSE: the contents are undefined
};

// "glMapBuffer gave no pointer", "glUnmapBuffer reported the store lost while it was mapped".
[[nodiscard]] std::string_view describe(MappingError error) noexcept;

// The whole store of one buffer, mapped: binds the buffer at its target and
// maps it there, and unmaps when it goes, also when an exception unwinds
// through it. While it lives it owns that binding point: nothing may bind
// another buffer there, or the unmapping would reach that one. A zero-byte
// store has nothing to map (GL refuses to): its mapping is empty and issues
// no call at all.
class BufferMapping {
public:
    [[nodiscard]] static std::expected<BufferMapping, MappingError> map(const BufferObject& buffer, MapAccess access);

    BufferMapping(const BufferMapping&) = delete;
    BufferMapping& operator=(const BufferMapping&) = delete;
    BufferMapping(BufferMapping&& other) noexcept;
    BufferMapping& operator=(BufferMapping&&) = delete;
    // Unmaps what is still mapped; GL's answer is not heard on this path, so
    // whoever needs it calls unmap().
    ~BufferMapping();

    // Writable only through a WriteOnly mapping.
    [[nodiscard]] std::span<std::byte> bytes() const noexcept { return bytes_; }

    // Unmaps now. A lost store (a mode switch or a reset of the device while
    // it was mapped) leaves contents that must not be trusted: an error.
    [[nodiscard]] std::expected<void, MappingError> unmap() noexcept;

private:
    BufferMapping(GLenum target, std::span<std::byte> bytes) noexcept : target_(target), bytes_(bytes) {}

    GLenum target_ = 0;
    std::span<std::byte> bytes_; // empty once unmapped, or for an empty store
};

} // namespace orvel::opengl
