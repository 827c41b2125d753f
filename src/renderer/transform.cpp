#include "renderer/transform.hpp"

namespace orvel::renderer {

// Built column by column rather than as (T * R) * S: the translation and
// scale matrices are mostly zeros and ones, so the two general products would
// only add exact zeros. This runs once per changed node and modifier step.
math::Mat4 Transform::matrix() const noexcept {
    const math::Mat3 r = math::rotation_matrix(rotation);
    return math::Mat4(math::Vec4(r[0] * scale.x, 0.0F), math::Vec4(r[1] * scale.y, 0.0F),
                      math::Vec4(r[2] * scale.z, 0.0F), math::Vec4(translation, 1.0F));
}

} // namespace orvel::renderer
