#pragma once

#include "mesh/instance_matrix.hpp"
#include "opengl/buffer.hpp"

#include <cstdint>
#include <span>
#include <utility>

namespace orvel::mesh {

// The GPU array of per-instance model matrices the renderer draws from. It
// grows to powers of two, keeps what it held when it grows, and uploads only
// the records a write hands it.
class InstanceBuffer {
public:
    // Capacity 0 and a zero-byte dynamic store. A moved-from buffer has
    // capacity 0 and no GL name; writing to it is a fatal stop.
    [[nodiscard]] static InstanceBuffer create();

    InstanceBuffer(InstanceBuffer&& other) noexcept;
    InstanceBuffer& operator=(InstanceBuffer&& other) noexcept;

    // Makes records offset .. offset + matrices.size() - 1 of the store equal
    // to `matrices`, growing the store first when they do not fit.
    void write(std::uint64_t offset, std::span<const InstanceMatrix> matrices);

    [[nodiscard]] std::uint64_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] const opengl::BufferObject& buffer() const noexcept { return buffer_; }

private:
    explicit InstanceBuffer(opengl::BufferObject buffer) noexcept : buffer_(std::move(buffer)) {}

    std::uint64_t capacity_ = 0;
    opengl::BufferObject buffer_;
};

} // namespace orvel::mesh
