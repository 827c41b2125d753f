/*
 * Checks that a renderable has a material and a vertex array when it is built, and stops fatally
 * when one is used after a move.
 */
#include "renderer/renderable.hpp"

#include "core/fatal.hpp"

#include <utility>

namespace orvel::renderer {

Renderable::Renderable(mesh::MeshEntry mesh, std::shared_ptr<const shader::Material> material)
    : mesh_(std::move(mesh)), material_(std::move(material)) {
    if (material_ == nullptr) fatal("a renderable needs a material");
    // Checked after the material, so a renderable missing both reports the material first.
    if (mesh_.vertex_array == nullptr) fatal("a renderable needs a mesh entry with a vertex array");
    (void)material_->program(); // a moved-from material stops here
}

void Renderable::moved_from() { fatal("renderable used after it was moved from"); }

} // namespace orvel::renderer
