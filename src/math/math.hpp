#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <cstring>

// The one place that fixes how Orvel uses GLM: 4 x 4 single-precision
// matrices, column-major, acting on column vectors (A * B applies B first),
// and quaternions written and stored (x, y, z, w).
namespace orvel::math {

using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;
using Quat = glm::quat;

static_assert(sizeof(Quat) == 4 * sizeof(float));
static_assert(offsetof(Quat, x) == 0 && offsetof(Quat, w) == 3 * sizeof(float),
              "quaternions must be stored (x, y, z, w): do not define GLM_FORCE_QUAT_DATA_WXYZ");
static_assert(sizeof(Mat4) == 16 * sizeof(float));

// GLM's quaternion constructor takes w first. Build quaternions only through
// this so that every call site reads in Orvel's (x, y, z, w) order.
[[nodiscard]] constexpr Quat quat_xyzw(float x, float y, float z, float w) noexcept { return Quat(w, x, y, z); }

inline constexpr Quat identity_rotation = quat_xyzw(0.0F, 0.0F, 0.0F, 1.0F);

// GLM leaves default-constructed matrices uninitialised; name the identity.
inline constexpr Mat4 identity_matrix = Mat4(1.0F);

// The rotation matrix of q exactly as stored, not normalised first, so a
// non-unit quaternion gives a scaled rotation rather than a silent fix-up.
[[nodiscard]] inline Mat3 rotation_matrix(const Quat& q) noexcept { return glm::mat3_cast(q); }

[[nodiscard]] inline Vec3 normalize(const Vec3& v) noexcept { return glm::normalize(v); }
[[nodiscard]] inline Quat normalize(const Quat& q) noexcept { return glm::normalize(q); }

// a * b, the same sums in the same order as GLM's product (so the same
// bits), written on 4-wide vectors: GLM's portable product compiles to
// scalar code here, and the per-instance loops of the modifiers and the
// renderer do little else.
[[nodiscard]] inline Mat4 multiply(const Mat4& a, const Mat4& b) noexcept {
    using Column = float __attribute__((vector_size(16)));
    Column ca[4];
    Column cb[4];
    std::memcpy(ca, &a, sizeof ca);
    std::memcpy(cb, &b, sizeof cb);
    Column r[4];
    for (int j = 0; j < 4; ++j) {
        r[j] = ca[0] * cb[j][0] + ca[1] * cb[j][1] + ca[2] * cb[j][2] + ca[3] * cb[j][3];
    }
    Mat4 result;
    std::memcpy(&result, r, sizeof r);
    return result;
}

// The rotation by `degrees` about the unit `axis`: (axis * sin h, cos h) with
// h = degrees * 0.017453292 / 2. The factor is the demo's single-precision
// degree, kept as written so that turns come out the same on every build.
[[nodiscard]] Quat quat_about(Vec3 axis, float degrees) noexcept;

// Turns `rotation` by `by`: normalise(by * rotation), `by` on the left so it
// acts about the parent's fixed axes, after what `rotation` already does.
// Renormalising every time keeps long chains of small turns from drifting.
void turn(Quat& rotation, const Quat& by) noexcept;

// The orientation of a camera at `position` looking at the origin with +Y
// up: the rotation whose matrix has the columns side, up and -forward.
// Where +Y is no use as a reference (the camera straight above or below the
// origin) -Z stands in, so the result is always a unit quaternion; a camera
// at the origin itself keeps the identity.
[[nodiscard]] Quat look_at_origin(Vec3 position) noexcept;

} // namespace orvel::math
