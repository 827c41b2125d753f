#include "mesh/instance.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"

#include <bit>
#include <cstddef>
#include <limits>

namespace orvel::mesh {

namespace {

constexpr std::uint64_t record_bytes = sizeof(InstanceMatrix);
// Beyond this a record count has no byte size GL could take.
constexpr std::uint64_t max_records =
    std::uint64_t{std::numeric_limits<std::int64_t>::max()} / record_bytes;

} // namespace

InstanceBuffer InstanceBuffer::create() {
    opengl::BufferObject buffer(opengl::BufferTarget::Array);
    buffer.allocate(0, opengl::BufferUsage::DynamicDraw);
    return InstanceBuffer(std::move(buffer));
}

void InstanceBuffer::write(std::uint64_t offset, std::span<const InstanceMatrix> matrices) {
    const trace::Span span("orvel::mesh::instance", "write");
    const std::uint64_t count = matrices.size();
    if (offset > max_records || count > max_records - offset) {
        fatal("instance records beyond what a GL buffer can address");
    }
    const std::uint64_t end = offset + count;
    if (end > capacity_) {
        capacity_ = std::bit_ceil(end);
        buffer_.resize_preserving(capacity_ * record_bytes);
    }
    if (count > 0) buffer_.write_at(offset * record_bytes, std::as_bytes(matrices));
}

} // namespace orvel::mesh
