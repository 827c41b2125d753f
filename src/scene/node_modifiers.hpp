#pragma once

#include "scene/modifier_stack.hpp"

namespace orvel::scene {

class Scene;

// A node's modifier stack as the node hands it out: everything but
// `evaluate`. Only `Scene::update` evaluates a node's stack, because that is
// what stamps the node and reports a changed instance count to the renderer;
// an evaluation from outside would clear the dirty flag with neither, and the
// picture would go stale.
class NodeModifiers : private ModifierStack {
public:
    using ModifierStack::clear;
    using ModifierStack::get_mut;
    using ModifierStack::push;
    using ModifierStack::set_enabled;

    using ModifierStack::dirty;
    using ModifierStack::evaluated_count;
    using ModifierStack::generation;
    using ModifierStack::instance_count;
    using ModifierStack::instances;
    using ModifierStack::slots;

    [[nodiscard]] const ModifierStack& stack() const noexcept { return *this; }

private:
    friend class Scene;
};

} // namespace orvel::scene
