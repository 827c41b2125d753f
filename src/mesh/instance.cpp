/*
 * Implements the GPU store of per-instance matrices. create starts it with capacity 0. A move
 * hands over the GL buffer and the capacity and leaves the source at capacity 0. write first
 * checks the requested record range against the limit a GL buffer can address, then grows the
 * store to a power-of-two record count while keeping its old contents, and finally uploads only
 * the given records.
 */
#include "mesh/instance.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"

#include <bit>
#include <cstddef>
#include <limits>
#include <utility>

namespace orvel::mesh {

namespace {

constexpr std::uint64_t record_bytes = sizeof(InstanceMatrix);
// Beyond this a record count has no byte size GL could take.
constexpr std::uint64_t max_records = std::uint64_t{std::numeric_limits<std::int64_t>::max()} / record_bytes;

} // namespace

InstanceBuffer InstanceBuffer::create() {
    opengl::BufferObject buffer(opengl::BufferTarget::Array);
    buffer.allocate(0, opengl::BufferUsage::DynamicDraw);
    return InstanceBuffer(std::move(buffer));
}

InstanceBuffer::InstanceBuffer(InstanceBuffer&& other) noexcept
    : capacity_(std::exchange(other.capacity_, 0)), buffer_(std::move(other.buffer_)) {}

InstanceBuffer& InstanceBuffer::operator=(InstanceBuffer&& other) noexcept {
    if (this != &other) {
        capacity_ = std::exchange(other.capacity_, 0);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void InstanceBuffer::write(std::uint64_t offset, std::span<const InstanceMatrix> matrices) {
    const trace::Span span("orvel::mesh::instance", "write");
    // A moved-from buffer has no GL name: the write would go to name 0.
    if (buffer_.id() == 0) fatal("instance buffer written after it was moved from");
    const std::uint64_t count = matrices.size();
    // Comparing count with max_records - offset, rather than adding them first, keeps the check
    // itself from wrapping a uint64.
    if (offset > max_records || count > max_records - offset) {
        fatal("instance records beyond what a GL buffer can address");
    }
    const std::uint64_t end = offset + count;
    if (end > capacity_) {
        // Example: capacity 8 and a write of 5 matrices at offset 6 gives end 11, so the store
        // grows to 16 records (1024 bytes) and records 0..7 survive the resize.
        const std::uint64_t grown = std::bit_ceil(end);
        buffer_.resize_preserving(grown * record_bytes);
        capacity_ = grown;
    }
    // An empty span still grows the store when offset exceeds the capacity; only the upload is
    // skipped.
    if (count > 0) buffer_.write_at(offset * record_bytes, std::as_bytes(matrices));
}

} // namespace orvel::mesh
