/*
 * Wraps one GL buffer name and its store. Every operation binds the buffer at its own target
 * first, so each call leaves that target pointing at this buffer. The wrapper keeps the store's
 * size and last usage itself, so resize_preserving knows how many bytes to copy without asking GL.
 * Enum values become GL tokens by indexing tables kept in declaration order. A size or offset
 * above the largest signed 64-bit value is a fatal stop, checked before any cast to the signed GL
 * types.
 */
#include "opengl/buffer.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace orvel::opengl {

namespace {

// In the order of the enumerations.
constexpr std::array<GLenum, 14> target_enums = {
    gl_enum::ARRAY_BUFFER,
    gl_enum::ELEMENT_ARRAY_BUFFER,
    gl_enum::ATOMIC_COUNTER_BUFFER,
    gl_enum::COPY_READ_BUFFER,
    gl_enum::COPY_WRITE_BUFFER,
    gl_enum::DISPATCH_INDIRECT_BUFFER,
    gl_enum::DRAW_INDIRECT_BUFFER,
    gl_enum::PIXEL_PACK_BUFFER,
    gl_enum::PIXEL_UNPACK_BUFFER,
    gl_enum::QUERY_BUFFER,
    gl_enum::SHADER_STORAGE_BUFFER,
    gl_enum::TEXTURE_BUFFER,
    gl_enum::TRANSFORM_FEEDBACK_BUFFER,
    gl_enum::UNIFORM_BUFFER,
};

// Indexed by BufferUsage, so it must follow that enumeration's order, from StaticDraw first to
// StreamRead last.
constexpr std::array<GLenum, 9> usage_enums = {
    gl_enum::STATIC_DRAW, gl_enum::DYNAMIC_DRAW, gl_enum::STREAM_DRAW,  gl_enum::STATIC_COPY, gl_enum::DYNAMIC_COPY,
    gl_enum::STREAM_COPY, gl_enum::STATIC_READ,  gl_enum::DYNAMIC_READ, gl_enum::STREAM_READ,
};

// The bound checked before each cast to GLsizeiptr or GLintptr; for example, 2^63 would otherwise
// become a negative size.
constexpr std::uint64_t max_signed = std::numeric_limits<std::int64_t>::max();

GLuint generate_buffer() {
    GLuint id = 0;
    gl().GenBuffers(1, &id);
    return id;
}

} // namespace

// The precondition is that target is one of the fourteen enumerators, since the table is indexed
// directly.
GLenum gl_enum_of(BufferTarget target) noexcept { return target_enums[static_cast<std::size_t>(target)]; }

GLenum gl_enum_of(BufferUsage usage) noexcept { return usage_enums[static_cast<std::size_t>(usage)]; }

BufferObject::BufferObject(BufferTarget target) : name_(generate_buffer()), target_(target) {}

// The source keeps its target but is left with size 0, no usage and name 0, so its destructor
// deletes nothing.
BufferObject::BufferObject(BufferObject&& other) noexcept
    : size_(std::exchange(other.size_, 0)), name_(std::move(other.name_)), target_(other.target_),
      usage_(std::exchange(other.usage_, std::nullopt)) {}

BufferObject& BufferObject::operator=(BufferObject&& other) noexcept {
    if (this != &other) {
        // OwnedName's move assignment deletes this buffer's previous name before taking the other
        // one.
        name_ = std::move(other.name_);
        size_ = std::exchange(other.size_, 0);
        target_ = other.target_;
        usage_ = std::exchange(other.usage_, std::nullopt);
    }
    return *this;
}

void BufferObject::allocate(std::uint64_t bytes, BufferUsage usage) {
    if (bytes > max_signed) fatal("buffer size does not fit GLsizeiptr");
    // BufferData acts on whatever is bound at the target, so binding must come first. The recorded
    // size and usage are what resize_preserving reads later.
    bind();
    usage_ = usage;
    size_ = bytes;
    gl().BufferData(gl_enum_of(target_), static_cast<GLsizeiptr>(bytes), nullptr, gl_enum_of(usage));
}

void BufferObject::bind() const { gl().BindBuffer(gl_enum_of(target_), name_.id()); }

void BufferObject::write_at(std::uint64_t offset, std::span<const std::byte> bytes) {
    if (offset > max_signed) fatal("buffer offset does not fit GLintptr");
    // BufferSubData also works through the target binding, as in allocate.
    bind();
    gl().BufferSubData(gl_enum_of(target_), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                       bytes.data());
}

void BufferObject::resize_preserving(std::uint64_t new_size) {
    // Both copy binding points carry this buffer and the temporary while the
    // data moves; a buffer living on one of them would be copied onto itself.
    if (target_ == BufferTarget::CopyRead || target_ == BufferTarget::CopyWrite) {
        fatal("resize_preserving needs a buffer whose target is not a copy target");
    }
    if (new_size > max_signed) fatal("buffer size does not fit GLsizeiptr");
    // Shrinking keeps what still fits rather than asking GL for an
    // out-of-range copy, which it would refuse and so lose everything.
    const auto kept = static_cast<GLsizeiptr>(std::min(size_, new_size));
    const GLenum copy_read = gl_enum_of(BufferTarget::CopyRead);
    const GLenum copy_write = gl_enum_of(BufferTarget::CopyWrite);

    // allocate binds the temporary at COPY_WRITE, where the copies expect it. It is deleted on
    // return, after both copies.
    BufferObject temporary(BufferTarget::CopyWrite);
    temporary.allocate(static_cast<std::uint64_t>(kept), BufferUsage::StaticCopy);
    gl().BindBuffer(copy_read, name_.id());
    gl().CopyBufferSubData(copy_read, copy_write, 0, 0, kept);
    // allocate rebinds this buffer at its own target. COPY_READ still names it, because
    // re-specifying the store keeps the name. The next copy therefore reads the temporary and
    // writes the new store from offset 0. A buffer never allocated falls back to StaticDraw.
    allocate(new_size, usage_.value_or(BufferUsage::StaticDraw));
    gl().CopyBufferSubData(copy_write, copy_read, 0, 0, kept);
}

} // namespace orvel::opengl
