#pragma once

#include "math/math.hpp"
#include "renderer/renderable.hpp"
#include "renderer/transform.hpp"
#include "scene/modifier_stack.hpp"
#include "scene/node_id.hpp"
#include "scene/node_modifiers.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::scene {

class Scene;

// One object of the scene: a local transform, the modifiers that turn it into
// instances, and its place in the hierarchy. Made on its own, configured, then
// handed to `Scene::spawn`; from then on reached through the scene by NodeId.
// The scene alone writes the world matrix, the stamps and the hierarchy.
class Node {
public:
    // Identity transform and world matrix, no parent or children, an empty
    // modifier stack, stamps 0, and dirty so that the first update stamps it.
    explicit Node(std::string name);

    // Builder step: the node draws `renderable` from now on, and whatever it
    // drew before is released. Sets no flag: a renderable changes neither the
    // world matrix nor the instances. A moved-from renderable is a fatal stop
    // here, where it is handed over, rather than in the renderer.
    [[nodiscard]] Node with_renderable(renderer::Renderable renderable) && {
        (void)renderable.material();
        renderable_.emplace(std::move(renderable));
        return std::move(*this);
    }

    // Marks the node dirty, so every change reaches the next update.
    [[nodiscard]] renderer::Transform& transform_mut() noexcept {
        dirty_ = true;
        return transform_;
    }
    [[nodiscard]] const renderer::Transform& transform() const noexcept { return transform_; }

    // Pushing, reaching, enabling and clearing modifiers mark the stack
    // dirty; evaluating it is left to `Scene::update` (see NodeModifiers).
    [[nodiscard]] NodeModifiers& modifiers() noexcept { return modifiers_; }
    [[nodiscard]] const ModifierStack& modifiers() const noexcept { return modifiers_.stack(); }

    // Absent for a node that is not drawn.
    [[nodiscard]] const std::optional<renderer::Renderable>& renderable() const noexcept { return renderable_; }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] std::optional<NodeId> parent() const noexcept { return parent_; }
    [[nodiscard]] std::span<const NodeId> children() const noexcept { return children_; }
    [[nodiscard]] bool dirty() const noexcept { return dirty_; }

    // Parent's world matrix times the local matrix, as of `world_tick`.
    [[nodiscard]] const math::Mat4& world() const noexcept { return world_; }
    // Scene ticks at which `update` last recomputed the world matrix and the
    // instance list; 0 until it first does.
    [[nodiscard]] std::uint64_t world_tick() const noexcept { return world_tick_; }
    [[nodiscard]] std::uint64_t instances_tick() const noexcept { return instances_tick_; }

private:
    friend class Scene;

    // What the update pass reads for every node comes first, so a visit that
    // finds nothing to do touches as little memory as possible.
    std::optional<NodeId> parent_;
    bool dirty_ = true;
    std::uint64_t world_tick_ = 0;
    std::uint64_t instances_tick_ = 0;
    NodeModifiers modifiers_;
    renderer::Transform transform_;
    math::Mat4 world_ = math::identity_matrix;
    std::vector<NodeId> children_;
    std::optional<renderer::Renderable> renderable_;
    std::string name_;
};

} // namespace orvel::scene
