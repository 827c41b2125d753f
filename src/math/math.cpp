#include "math/math.hpp"

#include <cmath>

namespace orvel::math {

namespace {
constexpr float radians_per_degree = 0.017453292F;
// Below this squared length a cross product of unit vectors is too short to
// normalise into a trustworthy direction.
constexpr float degenerate_squared = 1e-12F;
} // namespace

Quat quat_about(Vec3 axis, float degrees) noexcept {
    const float h = degrees * radians_per_degree * 0.5F;
    const float s = std::sin(h);
    return quat_xyzw(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

void turn(Quat& rotation, const Quat& by) noexcept { rotation = glm::normalize(by * rotation); }

Quat look_at_origin(Vec3 position) noexcept {
    if (glm::dot(position, position) == 0.0F) return identity_rotation;
    const Vec3 forward = glm::normalize(-position);
    Vec3 side = glm::cross(forward, Vec3(0.0F, 1.0F, 0.0F));
    if (glm::dot(side, side) < degenerate_squared) side = glm::cross(forward, Vec3(0.0F, 0.0F, -1.0F));
    side = glm::normalize(side);
    const Vec3 up = glm::cross(side, forward);
    return glm::quat_cast(glm::mat3(side, up, -forward));
}

} // namespace orvel::math
