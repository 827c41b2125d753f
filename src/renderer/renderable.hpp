#pragma once

#include "mesh/mesh_buffer.hpp"
#include "shader/material.hpp"

#include <memory>

namespace orvel::renderer {

// What a node draws: one mesh range in the mesh buffer and the material to
// draw it with. A value holding two shared references (the vertex array
// inside the entry, and the material); copies share both.
class Renderable {
public:
    // Every renderable draws: a null material or a mesh entry without a
    // vertex array is a fatal stop here, where it is made, rather than a null
    // dereference frames later inside `Renderer::render`.
    Renderable(mesh::MeshEntry mesh, std::shared_ptr<const shader::Material> material);

    // A moved-from renderable holds neither reference: reading it is a fatal
    // stop rather than a null dereference inside the renderer.
    [[nodiscard]] const mesh::MeshEntry& mesh() const {
        if (material_ == nullptr) moved_from();
        return mesh_;
    }
    [[nodiscard]] const std::shared_ptr<const shader::Material>& material() const {
        if (material_ == nullptr) moved_from();
        return material_;
    }

    // Identity, never content: two materials built alike are still two
    // materials, and the draw list batches only what shares both objects.
    friend bool operator==(const Renderable& a, const Renderable& b) noexcept {
        return a.material_ == b.material_ && a.mesh_.vertex_array == b.mesh_.vertex_array &&
               a.mesh_.base_vertex == b.mesh_.base_vertex && a.mesh_.index_offset == b.mesh_.index_offset &&
               a.mesh_.index_count == b.mesh_.index_count;
    }

private:
    [[noreturn]] static void moved_from();

    mesh::MeshEntry mesh_;
    std::shared_ptr<const shader::Material> material_;
};

} // namespace orvel::renderer
