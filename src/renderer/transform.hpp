#pragma once

#include "math/math.hpp"

#include <cstddef>

namespace orvel::renderer {

// Placement of a node, a modifier step or the camera. A default-constructed
// Transform is the identity: no rotation, no translation, unit scale.
struct Transform {
    math::Quat rotation = math::identity_rotation;
    math::Vec3 translation{0.0F, 0.0F, 0.0F};
    math::Vec3 scale{1.0F, 1.0F, 1.0F};

    // T * R * S: scale first, then rotate by the quaternion as stored, then
    // translate.
    [[nodiscard]] math::Mat4 matrix() const noexcept;

    bool operator==(const Transform&) const = default;
};

static_assert(sizeof(Transform) == 10 * sizeof(float));
static_assert(offsetof(Transform, rotation) == 0);
static_assert(offsetof(Transform, translation) == 4 * sizeof(float));
static_assert(offsetof(Transform, scale) == 7 * sizeof(float));

} // namespace orvel::renderer
