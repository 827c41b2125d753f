#pragma once

#include "renderer/transform.hpp"
#include "scene/modifier.hpp"

#include <cstdint>

namespace orvel::scene {

// Repeats the whole input `count` times, copy k displaced by k applications
// of `step`: copy k of X is matrix(step)^k * X, grouped copy by copy. A count
// of 0 empties the list and the node draws nothing.
class Array final : public InstanceModifier {
public:
    Array() = default;
    Array(const renderer::Transform& initial_step, std::uint32_t initial_count)
        : step(initial_step), count(initial_count) {}

    void apply(std::span<const math::Mat4> input, std::vector<math::Mat4>& output) const override;

    renderer::Transform step;
    std::uint32_t count = 1;
};

} // namespace orvel::scene
