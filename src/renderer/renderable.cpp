#include "renderer/renderable.hpp"

#include "core/fatal.hpp"

#include <utility>

namespace orvel::renderer {

Renderable::Renderable(mesh::MeshEntry mesh, std::shared_ptr<const shader::Material> material)
    : mesh_(std::move(mesh)), material_(std::move(material)) {
    if (material_ == nullptr) fatal("a renderable needs a material");
    if (mesh_.vertex_array == nullptr) fatal("a renderable needs a mesh entry with a vertex array");
}

} // namespace orvel::renderer
