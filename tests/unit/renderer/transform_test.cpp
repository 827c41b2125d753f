/*
 * Checks that a default Transform is the identity, that quat_xyzw keeps x, y, z, w in argument
 * order, and that matrix() maps points and directions by scale, then rotation, then translation.
 * The mapping cases compare single vectors. A second test compares the whole matrix with the glm
 * product T * R * S, including non-unit quaternions, which matrix() uses as stored.
 */
#include "renderer/transform.hpp"

#include "support/matrix_assert.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using orvel::math::identity_matrix;
using orvel::math::Mat4;
using orvel::math::quat_xyzw;
using orvel::math::Vec3;
using orvel::renderer::Transform;
using orvel::testing::direction;
using orvel::testing::near;
using orvel::testing::point;

// The sine and cosine of 45 degrees: (0, 0, s, s) is a 90-degree turn about Z, and (s, 0, 0, s) is
// a 90-degree turn about X.
constexpr float half_sqrt2 = 0.7071068F;

Transform make(orvel::math::Quat rotation, Vec3 translation, Vec3 scale) {
    Transform t;
    t.rotation = rotation;
    t.translation = translation;
    t.scale = scale;
    return t;
}

TEST(Transform, DefaultIsTheIdentity) {
    const Transform t;
    EXPECT_EQ(t.rotation, quat_xyzw(0.0F, 0.0F, 0.0F, 1.0F));
    EXPECT_EQ(t.translation, Vec3(0.0F));
    EXPECT_EQ(t.scale, Vec3(1.0F));
    EXPECT_EQ(t.matrix(), identity_matrix);
}

TEST(Transform, QuaternionHelperKeepsXyzwOrder) {
    const auto q = quat_xyzw(1.0F, 2.0F, 3.0F, 4.0F);
    EXPECT_EQ(q.x, 1.0F);
    EXPECT_EQ(q.y, 2.0F);
    EXPECT_EQ(q.z, 3.0F);
    EXPECT_EQ(q.w, 4.0F);
}

TEST(Transform, MatrixMapsPointsAndAxes) {
    const auto identity = quat_xyzw(0.0F, 0.0F, 0.0F, 1.0F);
    const auto z90 = quat_xyzw(0.0F, 0.0F, half_sqrt2, half_sqrt2);
    const auto x90 = quat_xyzw(half_sqrt2, 0.0F, 0.0F, half_sqrt2);
    // Worked case for "scale, rotate, translate": (1, 1, 1) scaled by (2, 3, 4) is (2, 3, 4).
    // Turning 90 degrees about Z sends (x, y) to (-y, x), giving (-3, 2, 4), and adding (1, 2, 3)
    // gives (-2, 4, 7).
    const struct {
        const char* name;
        Transform transform;
        Vec3 input;
        bool is_point;
        Vec3 expected;
    } cases[] = {
        {"translation moves points", make(identity, {1, 2, 3}, Vec3(1)), {0, 0, 0}, true, {1, 2, 3}},
        {"translation leaves directions", make(identity, {1, 2, 3}, Vec3(1)), {1, 0, 0}, false, {1, 0, 0}},
        {"scale then 90 degrees about Z", make(z90, {0, 0, 0}, Vec3(2)), {1, 0, 0}, false, {0, 2, 0}},
        {"90 degrees about X turns Y onto Z", make(x90, {0, 0, 0}, Vec3(1)), {0, 1, 0}, false, {0, 0, 1}},
        // Scale first, then rotate, then translate.
        {"scale, rotate, translate", make(z90, {1, 2, 3}, {2, 3, 4}), {1, 1, 1}, true, {1 - 3, 2 + 2, 3 + 4}},
        // The quaternion is used as stored: (1, 0, 0, 1) is not normalised, so
        // the Y axis goes to (0, 1 - 2, 2) instead of (0, 0, 1).
        {"non-unit quaternion is not normalised",
         make(quat_xyzw(1, 0, 0, 1), {0, 0, 0}, Vec3(1)),
         {0, 1, 0},
         false,
         {0, -1, 2}},
    };
    for (const auto& c : cases) {
        const Mat4 m = c.transform.matrix();
        // Points take the translation and directions do not, as the first two cases show.
        const Vec3 actual = c.is_point ? point(m, c.input) : direction(m, c.input);
        EXPECT_TRUE(near(actual, c.expected)) << c.name;
    }
}

// The column-by-column construction must agree with T * R * S formed as two
// general products.
TEST(Transform, MatrixEqualsTranslateRotateScaleProduct) {
    // Only the first quaternion is normalised, so the two constructions must also agree for
    // non-unit rotations. The first transform also carries a negative scale.
    const Transform transforms[] = {
        make(glm::normalize(quat_xyzw(0.3F, -0.5F, 0.2F, 0.8F)), {4, -2, 0.5F}, {1.5F, 0.25F, -2}),
        make(quat_xyzw(0.1F, 0.9F, -0.4F, 0.2F), {-7, 3, 11}, {3, 3, 3}),
        make(quat_xyzw(half_sqrt2, 0, 0, half_sqrt2), {0, 0, -1}, {1, 2, 1}),
    };
    for (const Transform& t : transforms) {
        const Mat4 reference = glm::translate(identity_matrix, t.translation) *
                               Mat4(orvel::math::rotation_matrix(t.rotation)) * glm::scale(identity_matrix, t.scale);
        EXPECT_TRUE(near(t.matrix(), reference, 1e-6F));
    }
}

} // namespace
