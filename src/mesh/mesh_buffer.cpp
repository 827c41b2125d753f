#include "mesh/mesh_buffer.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"
#include "opengl/buffer_mapping.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace orvel::mesh {

namespace {

namespace gl_enum = opengl::gl_enum;

constexpr opengl::GLsizei instance_stride = sizeof(InstanceMatrix);
constexpr std::uint64_t max_gl_int = std::numeric_limits<opengl::GLint>::max();

// The whole store of one buffer mapped for writing, also unmapped when a
// fatal stop unwinds through it. An empty store is not mapped at all.
opengl::BufferMapping map_for_writing(const opengl::BufferObject& buffer, std::string_view which) {
    auto mapping = opengl::BufferMapping::map(buffer, opengl::MapAccess::WriteOnly);
    if (!mapping) fatal(fmt::format("{} for the {}", describe(mapping.error()), which));
    return std::move(*mapping);
}

// Binds a vertex array for as long as it lives and none after, also when a
// fatal stop unwinds through it.
class BoundVertexArray {
public:
    explicit BoundVertexArray(opengl::GLuint name) { gl().BindVertexArray(name); }
    ~BoundVertexArray() { gl().BindVertexArray(0); }
    BoundVertexArray(const BoundVertexArray&) = delete;
    BoundVertexArray& operator=(const BoundVertexArray&) = delete;
};

// A store lost while mapped holds undefined bytes: the geometry is gone.
void unmap(opengl::BufferMapping& mapping, std::string_view which) {
    if (auto unmapped = mapping.unmap(); !unmapped)
        fatal(fmt::format("the {} cannot be trusted: {}", which, describe(unmapped.error())));
}

} // namespace

MeshBuffer::MeshBuffer(opengl::BufferObject vertex_buffer, opengl::BufferObject index_buffer) noexcept
    : index_buffer_(std::move(index_buffer)), vertex_buffer_(std::move(vertex_buffer)) {}

MeshBuffer MeshBuffer::create() {
    opengl::BufferObject vertex_buffer(opengl::BufferTarget::Array);
    opengl::BufferObject index_buffer(opengl::BufferTarget::ElementArray);
    MeshBuffer buffer(std::move(vertex_buffer), std::move(index_buffer));

    const VertexLayout layout = Vertex::layout();
    VertexArrayObjectBuilder builder;
    builder.bindings.push_back(
        {buffer.vertex_buffer_, {layout.attributes.begin(), layout.attributes.end()}, layout.stride});
    builder.element_buffer = &buffer.index_buffer_;
    builder.instance_attributes.emplace(instance_layout.attributes.begin(), instance_layout.attributes.end());
    // Owned before anything else can fail, so the name is never lost.
    VertexArrayObject vertex_array(std::move(builder).build(), 0);
    buffer.vertex_array_ = std::make_shared<VertexArrayObject>(std::move(vertex_array));
    return buffer;
}

MeshEntry MeshBuffer::buffer_mesh(const Mesh& mesh) {
    const trace::Span span("orvel::mesh::mesh_buffer", "buffer_mesh");
    const VertexLayout layout = Vertex::layout();
    const std::uint64_t old_vertex_bytes = vertex_buffer_.size();
    const std::uint64_t old_index_bytes = index_buffer_.size();
    const std::uint64_t vertex_count = mesh.vertices.size();
    const std::uint64_t index_count = mesh.indices.size();

    // Binding the index buffer below records it in whatever vertex array is
    // bound: another mesh buffer's, left bound by its last draw, would lose
    // its own. This one's already refers to it. Declared before the mappings,
    // so it is unbound only after they are unmapped.
    const BoundVertexArray bound(vertex_array_->id());
    vertex_buffer_.resize_preserving(old_vertex_bytes + std::uint64_t{layout.stride} * vertex_count);
    index_buffer_.resize_preserving(old_index_bytes + sizeof(std::uint16_t) * index_count);
    vertex_array_->set_index_bytes(index_buffer_.size());

    // Unmapped in reverse order: the index store, then the vertex store.
    opengl::BufferMapping vertex_mapping = map_for_writing(vertex_buffer_, "vertex buffer");
    opengl::BufferMapping index_mapping = map_for_writing(index_buffer_, "index buffer");
    std::byte* const vertex_store = vertex_mapping.bytes().data();
    std::byte* const index_store = index_mapping.bytes().data();

    // Vertices go in as raw records: the layout's floats must be exactly the
    // record, and the records must land inside the store.
    const std::uint64_t floats_per_vertex = float_count(layout);
    if (floats_per_vertex * sizeof(float) != layout.stride) {
        fatal("vertex layout floats do not fill the vertex record");
    }
    if (old_vertex_bytes / sizeof(float) + floats_per_vertex * vertex_count > vertex_buffer_.size() / sizeof(float)) {
        fatal("mesh vertices run past the mapped vertex store");
    }
    if (vertex_count > 0) {
        std::memcpy(vertex_store + old_vertex_bytes, mesh.vertices.data(), vertex_count * sizeof(Vertex));
    }
    if (old_index_bytes / sizeof(std::uint16_t) + index_count > index_buffer_.size() / sizeof(std::uint16_t)) {
        fatal("mesh indices run past the mapped index store");
    }
    if (index_count > 0) {
        std::memcpy(index_store + old_index_bytes, mesh.indices.data(), index_count * sizeof(std::uint16_t));
    }
    unmap(index_mapping, "index buffer");
    unmap(vertex_mapping, "vertex buffer");

    return MeshEntry{vertex_array_, old_vertex_bytes / layout.stride, old_index_bytes, index_count};
}

void MeshEntry::draw_instanced(const InstanceBuffer& instances, std::uint32_t first_instance,
                               std::uint32_t instance_count) const {
    const trace::Span span("orvel::mesh::mesh_buffer", "draw_instanced");
    if (vertex_array == nullptr) fatal("mesh entry drawn without a vertex array");
    if (index_count > max_gl_int || base_vertex > max_gl_int || instance_count > max_gl_int) {
        fatal("mesh entry range does not fit a GL draw call");
    }
    const std::uint64_t index_bytes = vertex_array->index_bytes();
    if (index_offset > index_bytes || index_count > (index_bytes - index_offset) / sizeof(std::uint16_t)) {
        fatal("mesh entry indices lie beyond its index buffer");
    }
    if (std::uint64_t{first_instance} + instance_count > instances.capacity()) {
        fatal("instances drawn lie beyond the instance buffer");
    }
    const opengl::GLuint name = vertex_array->id();
    gl().VertexArrayVertexBuffer(name, instance_binding_index, instances.buffer().id(), 0, instance_stride);
    gl().BindVertexArray(name);
    gl().DrawElementsInstancedBaseVertexBaseInstance(
        gl_enum::TRIANGLES, static_cast<opengl::GLsizei>(index_count), gl_enum::UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(index_offset)),
        static_cast<opengl::GLsizei>(instance_count), static_cast<opengl::GLint>(base_vertex), first_instance);
}

} // namespace orvel::mesh
