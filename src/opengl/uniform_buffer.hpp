#pragma once

#include "opengl/buffer.hpp"

#include <cstddef>
#include <span>
#include <type_traits>

namespace orvel::opengl {

// The uniform-buffer binding point of the per-frame block; every program's
// "FrameData" block is bound to the same point when it is introspected.
inline constexpr GLuint frame_block_binding = 0;

// A record whose bytes already are the std140 layout of the GLSL block it
// feeds: copied byte for byte, so it must be plain data, and std140 rounds a
// block's size up to a multiple of 16 bytes.
template <typename T>
concept Std140Block = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && sizeof(T) % 16 == 0;

namespace detail {
// The untyped halves of UniformBuffer, so the GL sequence lives in one place.
[[nodiscard]] BufferObject create_uniform_store(std::size_t bytes);
void write_uniform_store(BufferObject& buffer, std::span<const std::byte> bytes);
} // namespace detail

// Exactly one uniform block of type T, bound at `frame_block_binding` from
// creation on and rewritten whole by every write; its store is never
// re-specified.
template <Std140Block T>
class UniformBuffer {
public:
    UniformBuffer() : buffer_(detail::create_uniform_store(sizeof(T))) {}

    void write(const T& value) { detail::write_uniform_store(buffer_, std::as_bytes(std::span(&value, 1))); }

    [[nodiscard]] const BufferObject& buffer() const noexcept { return buffer_; }

private:
    BufferObject buffer_;
};

} // namespace orvel::opengl
