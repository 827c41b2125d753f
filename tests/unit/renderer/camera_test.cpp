#include "renderer/camera.hpp"

#include "support/expect_fatal.hpp"
#include "support/matrix_assert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using orvel::math::identity_matrix;
using orvel::math::Mat4;
using orvel::math::quat_xyzw;
using orvel::math::Vec3;
using orvel::math::Vec4;
using orvel::renderer::Camera;
using orvel::renderer::Orthographic;
using orvel::renderer::Perspective;
using orvel::renderer::Projection;
using orvel::testing::near;
using orvel::testing::point;

constexpr float pi = std::numbers::pi_v<float>;
const Perspective demo_lens{pi / 3.0F, 0.1F, 1000.0F};

// Normalised device depth of a point at `distance` in front of the camera.
float depth_at(const Mat4& projection, float distance) {
    const Vec4 clip = projection * Vec4(0.0F, 0.0F, -distance, 1.0F);
    return clip.z / clip.w;
}

TEST(Camera, ViewInvertsThePlacement) {
    const struct {
        const char* name;
        orvel::math::Quat rotation;
        Vec3 position;
        Vec3 world;
        Vec3 in_camera;
    } cases[] = {
        {"identity", quat_xyzw(0, 0, 0, 1), {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"moved back along +Z", quat_xyzw(0, 0, 0, 1), {0, 0, 5}, {0, 0, 0}, {0, 0, -5}},
        // Turned half a turn about Y, the camera looks down world +Z.
        {"looking down +Z", quat_xyzw(0, 1, 0, 0), {0, 0, 0}, {0, 0, 1}, {0, 0, -1}},
        // Turned a quarter about Y (looking down -X), placed at (3, 0, 0):
        // the origin is 3 units in front of it.
        {"turned and moved", quat_xyzw(0, 0.7071068F, 0, 0.7071068F), {3, 0, 0}, {0, 0, 0}, {0, 0, -3}},
    };
    for (const auto& c : cases) {
        Camera camera(demo_lens, 1.0F);
        camera.transform.rotation = c.rotation;
        camera.transform.translation = c.position;
        camera.update();
        EXPECT_TRUE(near(point(camera.view, c.world), c.in_camera)) << c.name;
    }
}

// The inverse orientation divides the conjugate by the squared norm, and the
// rotation matrix is built from it as stored, not normalised: a quaternion
// of norm 2 stands for half a turn about Y, but its inverse (0, -0.5, 0, 0)
// gives the matrix diag(0.5, 1, 0.5). Dividing by the norm instead, or not at
// all, or normalising, each gives another picture.
TEST(Camera, ANonUnitRotationIsInvertedThroughItsSquaredNorm) {
    const struct {
        const char* name;
        orvel::math::Quat rotation;
        Vec3 world;
        Vec3 in_camera;
    } cases[] = {
        {"norm 2 about Y", quat_xyzw(0, 2, 0, 0), {1, 2, 1}, {0.5F, 2, 0.5F}},
        {"norm 2 about Z", quat_xyzw(0, 0, 2, 0), {1, 1, 3}, {0.5F, 0.5F, 3}},
        // (0.5, 0, 0, 0.5) has squared norm 0.5: its inverse is (-1, 0, 0, 1),
        // whose matrix maps Y to (0, -1, -2) and Z to (0, 2, -1).
        {"norm 1/2 about X", quat_xyzw(0.5F, 0, 0, 0.5F), {0, 1, 1}, {0, 1, -3}},
    };
    for (const auto& c : cases) {
        Camera camera(demo_lens, 1.0F);
        camera.transform.rotation = c.rotation;
        camera.update();
        EXPECT_TRUE(near(point(camera.view, c.world), c.in_camera)) << c.name;
    }
}

TEST(Camera, NewCameraSitsAtTheOriginWithMatricesReady) {
    const Camera camera(demo_lens, 2.0F);
    EXPECT_EQ(camera.view, identity_matrix);
    EXPECT_FLOAT_EQ(camera.projection_matrix[1][1], std::sqrt(3.0F));
    EXPECT_EQ(camera.view_projection, camera.projection_matrix);
}

TEST(Camera, ViewOfACameraAtZ5HasColumnThreeMinus5) {
    Camera camera(demo_lens, 1.0F);
    camera.transform.translation = {0, 0, 5};
    camera.update();
    EXPECT_TRUE(near(camera.view, Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, -5, 1))));
}

TEST(Camera, ProjectionsMapTheirVolume) {
    const float sqrt3 = std::sqrt(3.0F);
    const struct {
        const char* name;
        Projection projection;
        float aspect;
        float column0_x;
        float column1_y;
        float near_distance;
        float far_distance;
    } cases[] = {
        {"perspective, square", Perspective{pi / 3.0F, 0.1F, 1000.0F}, 1.0F, sqrt3, sqrt3, 0.1F, 1000.0F},
        {"perspective, wide", Perspective{pi / 3.0F, 0.1F, 1000.0F}, 16.0F / 9.0F, sqrt3 * 9.0F / 16.0F, sqrt3, 0.1F,
         1000.0F},
        {"orthographic, height 2", Orthographic{2.0F, 0.5F, 10.0F}, 1.0F, 1.0F, 1.0F, 0.5F, 10.0F},
        {"orthographic, wide", Orthographic{4.0F, 1.0F, 3.0F}, 2.0F, 0.25F, 0.5F, 1.0F, 3.0F},
    };
    for (const auto& c : cases) {
        const Camera camera(c.projection, c.aspect);
        const Mat4& p = camera.projection_matrix;
        EXPECT_NEAR(p[0][0], c.column0_x, 1e-5F) << c.name;
        EXPECT_NEAR(p[1][1], c.column1_y, 1e-5F) << c.name;
        EXPECT_NEAR(depth_at(p, c.near_distance), -1.0F, 1e-4F) << c.name;
        EXPECT_NEAR(depth_at(p, c.far_distance), 1.0F, 1e-4F) << c.name;
    }
}

TEST(Camera, PerspectiveMatrixIsTheOpenGlOne) {
    const Camera camera(Perspective{pi / 2.0F, 1.0F, 3.0F}, 2.0F);
    // f = 1 / tan(pi / 4) = 1.
    EXPECT_TRUE(near(camera.projection_matrix,
                     Mat4(Vec4(0.5F, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, -2, -1), Vec4(0, 0, -3, 0))));
}

TEST(Camera, ViewProjectionAppliesViewFirst) {
    Camera camera(demo_lens, 1.0F);
    camera.transform.translation = {1, 2, 3};
    camera.transform.rotation = quat_xyzw(0.0F, 0.38268343F, 0.0F, 0.92387953F);
    camera.update();
    EXPECT_TRUE(near(camera.view_projection, camera.projection_matrix * camera.view));
}

// A zero height or depth range is not checked: the entries just overflow.
TEST(Camera, OrthographicChecksNothing) {
    const Camera camera(Orthographic{0.0F, 1.0F, 1.0F}, 1.0F);
    EXPECT_TRUE(std::isinf(camera.projection_matrix[0][0]));
    EXPECT_TRUE(std::isinf(camera.projection_matrix[2][2]));
}

TEST(CameraDeathTest, PerspectivePreconditionsStopWithTheFirstViolatedBound) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Perspective lens;
        float aspect;
        const char* message;
    } cases[] = {
        {"zero field of view",
         {0.0F, 0.1F, 10.0F},
         1.0F,
         "The vertical field of view cannot be below zero, found: 0.0"},
        {"negative field of view",
         {-1.0F, 0.1F, 10.0F},
         1.0F,
         "The vertical field of view cannot be below zero, found: -1.0"},
        {"NaN field of view", {nan, 0.1F, 10.0F}, 1.0F, "The vertical field of view cannot be below zero, found: nan"},
        {"half-turn field of view",
         {pi, 0.1F, 10.0F},
         1.0F,
         "The vertical field of view cannot be greater than a half turn, found: 3.1415927"},
        {"zero aspect", {1.0F, 0.1F, 10.0F}, 0.0F, "The absolute aspect ratio cannot be zero, found: 0.0"},
        {"aspect of one epsilon",
         {1.0F, 0.1F, 10.0F},
         -std::numeric_limits<float>::epsilon(),
         "The absolute aspect ratio cannot be zero, found: -1.1920929e-07"},
        {"zero near", {1.0F, 0.0F, 10.0F}, 1.0F, "The near plane distance cannot be below zero, found: 0.0"},
        {"negative far", {1.0F, 0.1F, -5.0F}, 1.0F, "The far plane distance cannot be below zero, found: -5.0"},
        {"equal planes",
         {1.0F, 2.0F, 2.0F},
         1.0F,
         "The far plane and near plane are too close, found: far: 2.0, near: 2.0"},
        // Several bounds broken: the checks run in order.
        {"everything wrong", {0.0F, -1.0F, -1.0F}, 0.0F, "The vertical field of view cannot be below zero, found: 0.0"},
        {"aspect before planes", {1.0F, 0.0F, 0.0F}, 0.0F, "The absolute aspect ratio cannot be zero, found: 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORVEL_EXPECT_FATAL(Camera(c.lens, c.aspect), c.message);
    }
}

// The checks guard every update, not only construction.
TEST(CameraDeathTest, UpdateChecksTheCurrentAspect) {
    Camera camera(demo_lens, 1.0F);
    camera.aspect = 0.0F;
    ORVEL_EXPECT_FATAL(camera.update(), "The absolute aspect ratio cannot be zero, found: 0.0");
}

} // namespace
