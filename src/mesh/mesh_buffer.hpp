#pragma once

#include "mesh/instance.hpp"
#include "mesh/mesh.hpp"
#include "mesh/vertex_array.hpp"
#include "opengl/buffer.hpp"

#include <cstdint>
#include <memory>

namespace orvel::mesh {

// A mesh's place in the shared mesh buffer. A plain value: each copy holds
// one more reference to the buffer's vertex array, and the range members are
// compared by the renderer's sort key.
struct MeshEntry {
    std::shared_ptr<const VertexArrayObject> vertex_array;
    std::uint64_t base_vertex = 0;
    std::uint64_t index_offset = 0; // bytes into the index buffer
    std::uint64_t index_count = 0;

    // One indexed, instanced draw of the whole mesh, reading instance records
    // first_instance .. first_instance + instance_count - 1 of `instances`.
    // Leaves the vertex array bound. Indices beyond the vertex array's index
    // buffer or records beyond the instance buffer's capacity are a fatal
    // stop: GL would read past the stores.
    void draw_instanced(const InstanceBuffer& instances, std::uint32_t first_instance,
                        std::uint32_t instance_count) const;
};

// All geometry in one vertex buffer and one index buffer, described by one
// vertex array. Meshes are appended, never removed; every append grows both
// stores to the exact new size under the same GL names, so entries handed
// out earlier stay valid.
class MeshBuffer {
public:
    // Both buffer names (vertex, then index, no data stores yet) and the
    // vertex array describing the vertex layout, the index buffer and the
    // per-instance model matrix.
    [[nodiscard]] static MeshBuffer create();

    // Movable, not assignable: assignment would release the old contents in
    // declaration order, the reverse of the order destruction keeps.
    MeshBuffer(MeshBuffer&&) noexcept = default;
    MeshBuffer& operator=(MeshBuffer&&) = delete;

    // Appends `mesh` after everything appended so far. Its indices stay
    // relative to its own first vertex; the entry carries the base vertex.
    // The index buffer's binding is state of the bound vertex array, so this
    // buffer's own array is bound meanwhile; none is bound afterwards.
    [[nodiscard]] MeshEntry buffer_mesh(const Mesh& mesh);

    [[nodiscard]] const opengl::BufferObject& vertex_buffer() const noexcept { return vertex_buffer_; }
    [[nodiscard]] const opengl::BufferObject& index_buffer() const noexcept { return index_buffer_; }
    [[nodiscard]] std::shared_ptr<const VertexArrayObject> vertex_array() const noexcept { return vertex_array_; }

private:
    MeshBuffer(opengl::BufferObject vertex_buffer, opengl::BufferObject index_buffer) noexcept;

    // Members are released in reverse order: the vertex buffer, the index
    // buffer, then this buffer's share of the vertex array. The entries'
    // shares are read-only; this one keeps the array's index extent up to
    // date.
    std::shared_ptr<VertexArrayObject> vertex_array_;
    opengl::BufferObject index_buffer_;
    opengl::BufferObject vertex_buffer_;
};

} // namespace orvel::mesh
