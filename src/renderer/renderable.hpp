#pragma once

#include "mesh/mesh_buffer.hpp"
#include "shader/material.hpp"

#include <compare>
#include <cstdint>
#include <memory>

namespace orvel::renderer {

// What makes renderables one batch: the material and the vertex array as
// objects (identity, never content: two materials built alike are still two
// materials), then the mesh range. Ordered material first, so sorting by it
// groups by material and then by mesh; identities compare as addresses, which
// stay fixed while the objects live.
struct BatchKey {
    std::uintptr_t material = 0;
    std::uintptr_t vertex_array = 0;
    std::uint64_t base_vertex = 0;
    std::uint64_t index_offset = 0;
    std::uint64_t index_count = 0;

    friend auto operator<=>(const BatchKey&, const BatchKey&) = default;
};

// What a node draws: one mesh range in the mesh buffer and the material to
// draw it with. A value holding two shared references (the vertex array
// inside the entry, and the material); copies share both.
class Renderable {
public:
    // Every renderable draws: a null material or a mesh entry without a
    // vertex array is a fatal stop here, where it is made, rather than a null
    // dereference frames later inside `Renderer::render`.
    Renderable(mesh::MeshEntry mesh, std::shared_ptr<const shader::Material> material);

    [[nodiscard]] const mesh::MeshEntry& mesh() const noexcept { return mesh_; }
    [[nodiscard]] const std::shared_ptr<const shader::Material>& material() const noexcept { return material_; }

    // Equal renderables share a batch.
    friend bool operator==(const Renderable& a, const Renderable& b) noexcept { return a.batch_key() == b.batch_key(); }

    [[nodiscard]] BatchKey batch_key() const noexcept {
        return {reinterpret_cast<std::uintptr_t>(material_.get()),
                reinterpret_cast<std::uintptr_t>(mesh_.vertex_array.get()), mesh_.base_vertex, mesh_.index_offset,
                mesh_.index_count};
    }

private:
    mesh::MeshEntry mesh_;
    std::shared_ptr<const shader::Material> material_;
};

} // namespace orvel::renderer
