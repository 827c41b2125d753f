#include "math/math.hpp"

#include "support/matrix_assert.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orvel::math::look_at_origin;
using orvel::math::Quat;
using orvel::math::quat_about;
using orvel::math::quat_xyzw;
using orvel::math::rotation_matrix;
using orvel::math::turn;
using orvel::math::Vec3;

TEST(Rotation, QuatAboutIsHalfTheAngleInDegrees) {
    const struct {
        const char* name;
        Vec3 axis;
        float degrees;
        Quat expected;
    } cases[] = {
        {"no turn", {0, 1, 0}, 0.0F, quat_xyzw(0, 0, 0, 1)},
        {"quarter turn about X", {1, 0, 0}, 90.0F, quat_xyzw(0.7071068F, 0, 0, 0.7071068F)},
        {"half turn about Y", {0, 1, 0}, 180.0F, quat_xyzw(0, 1, 0, 0)},
        {"negative about Z", {0, 0, 1}, -90.0F, quat_xyzw(0, 0, -0.7071068F, 0.7071068F)},
    };
    for (const auto& c : cases) {
        const Quat q = quat_about(c.axis, c.degrees);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.expected[i], 1e-6F) << c.name << " component " << i;
    }
}

// q on the left acts about the fixed axes after what R already does, and the
// result is renormalised.
TEST(Rotation, TurnAppliesOnTheLeftAndRenormalises) {
    Quat r = quat_about({1, 0, 0}, 90.0F); // Y onto Z
    turn(r, quat_about({0, 1, 0}, 90.0F)); // then Z onto X
    EXPECT_TRUE(orvel::testing::near(rotation_matrix(r) * Vec3(0, 1, 0), Vec3(1, 0, 0), 1e-6F));

    Quat scaled = quat_xyzw(0, 0, 0, 3);
    turn(scaled, quat_xyzw(0, 0, 0, 1));
    EXPECT_NEAR(glm::length(scaled), 1.0F, 1e-7F);
}

// Every camera position yields a unit rotation whose -Z looks at the origin,
// also straight above or below it, where +Y is no use as a reference.
TEST(Rotation, LookAtOriginIsAUnitRotationFacingTheOrigin) {
    const struct {
        const char* name;
        Vec3 position;
        bool upright; // +Y up stays up (no roll) when +Y is a usable reference
    } cases[] = {
        {"in front", {0, 0, 5}, true},
        {"a corner of the jump cube", {100, 100, 100}, true},
        {"behind and low", {-3, -2, -40}, true},
        {"straight above", {0, 50, 0}, false},
        {"straight below", {0, -0.5F, 0}, false},
        {"almost straight above", {1e-7F, 20, 0}, false},
    };
    for (const auto& c : cases) {
        const Quat q = look_at_origin(c.position);
        ASSERT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) << c.name;
        EXPECT_NEAR(glm::length(q), 1.0F, 1e-5F) << c.name;
        const Vec3 forward = rotation_matrix(q) * Vec3(0, 0, -1);
        EXPECT_TRUE(orvel::testing::near(forward, glm::normalize(-c.position), 1e-5F)) << c.name;
        if (c.upright) {
            const Vec3 side = rotation_matrix(q) * Vec3(1, 0, 0);
            EXPECT_NEAR(side.y, 0.0F, 1e-5F) << c.name << ": the horizon stays level";
            EXPECT_GT((rotation_matrix(q) * Vec3(0, 1, 0)).y, 0.0F) << c.name;
        }
    }
    // From (0, 0, 5) the camera already looks at the origin unturned.
    const Quat front = look_at_origin({0, 0, 5});
    EXPECT_NEAR(std::abs(front.w), 1.0F, 1e-6F);
    EXPECT_EQ(look_at_origin({0, 0, 0}), quat_xyzw(0, 0, 0, 1));
}

// The vector product must give GLM's bits exactly: instance records from
// either path are compared for equality elsewhere.
TEST(Rotation, MultiplyMatchesGlmBitForBit) {
    orvel::math::Mat4 a(0.0F);
    orvel::math::Mat4 b(0.0F);
    for (int i = 0; i < 16; ++i) {
        a[i / 4][i % 4] = std::sin(static_cast<float>(i) * 1.7F) * 3.0F;
        b[i / 4][i % 4] = std::cos(static_cast<float>(i) * 0.9F) + 0.001F * static_cast<float>(i);
    }
    const orvel::math::Mat4 expected = a * b;
    const orvel::math::Mat4 got = orvel::math::multiply(a, b);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(got[c][r], expected[c][r]) << "column " << c << " row " << r;
    EXPECT_EQ(orvel::math::multiply(a, orvel::math::identity_matrix), a);
}

} // namespace
