#pragma once

#include "renderer/transform.hpp"
#include "scene/modifier.hpp"

namespace orvel::scene {

// Transforms every instance once: X becomes matrix(transform) * X. The demo
// turns and moves its offsets every frame through `ModifierStack::get_mut`.
class Offset final : public InstanceModifier {
public:
    Offset() = default;
    explicit Offset(const renderer::Transform& initial) : transform(initial) {}

    void apply(std::span<const math::Mat4> input, std::vector<math::Mat4>& output) const override;

    renderer::Transform transform;
};

} // namespace orvel::scene
