#pragma once

#include "opengl/gl.hpp"
#include "opengl/name.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orvel::opengl {

enum class BufferTarget : std::uint8_t {
    Array,
    ElementArray,
    AtomicCounter,
    CopyRead,
    CopyWrite,
    DispatchIndirect,
    DrawIndirect,
    PixelPack,
    PixelUnpack,
    Query,
    ShaderStorage,
    Texture,
    TransformFeedback,
    Uniform,
};

enum class BufferUsage : std::uint8_t {
    StaticDraw,
    DynamicDraw,
    StreamDraw,
    StaticCopy,
    DynamicCopy,
    StreamCopy,
    StaticRead,
    DynamicRead,
    StreamRead,
};

[[nodiscard]] GLenum gl_enum_of(BufferTarget target) noexcept;
[[nodiscard]] GLenum gl_enum_of(BufferUsage usage) noexcept;

// The sole owner of one GL buffer name. Held by value inside the mesh,
// instance and uniform buffers; a moved-from object owns nothing.
class BufferObject {
public:
    // glGenBuffers only: no data store yet and nothing bound.
    explicit BufferObject(BufferTarget target);

    BufferObject(const BufferObject&) = delete;
    BufferObject& operator=(const BufferObject&) = delete;
    BufferObject(BufferObject&& other) noexcept;
    BufferObject& operator=(BufferObject&& other) noexcept;
    ~BufferObject() = default;

    // Binds and specifies a new, uninitialised store of `bytes` bytes.
    void allocate(std::uint64_t bytes, BufferUsage usage);
    void bind() const;
    // The caller keeps offset + size within size(); GL would refuse otherwise.
    void write_at(std::uint64_t offset, std::span<const std::byte> bytes);
    // A store of `new_size` bytes under the same name whose leading bytes are
    // the old contents, moved GPU to GPU; nothing comes back to the CPU.
    void resize_preserving(std::uint64_t new_size);

    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
    [[nodiscard]] GLuint id() const noexcept { return name_.id(); }
    [[nodiscard]] BufferTarget target() const noexcept { return target_; }
    [[nodiscard]] std::optional<BufferUsage> usage() const noexcept { return usage_; }

private:
    std::uint64_t size_ = 0;
    BufferName name_;
    BufferTarget target_;
    std::optional<BufferUsage> usage_;
};

} // namespace orvel::opengl
