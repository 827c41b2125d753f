/*
 * Computes a camera's view, projection and combined matrices from its transform, its projection
 * variant and its aspect. update inverts the rotation through the quaternion conjugate and the
 * translation by negation. It then builds either a checked perspective matrix or an unchecked
 * orthographic one, and multiplies projection by view last. A failed perspective check is a fatal
 * stop.
 */
#include "renderer/camera.hpp"

#include "core/fatal.hpp"
#include "core/text_form.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

namespace orvel::renderer {

namespace {

constexpr float epsilon = std::numeric_limits<float>::epsilon();

// Appends the value as text to the message and stops; it never returns.
[[noreturn]] void violated(std::string_view what, float value) {
    std::string message(what);
    message += text_form::number(value);
    fatal(message);
}

// Every bound is written so that NaN fails it too.
void check_perspective(const Perspective& p, float aspect) {
    if (!(p.fovy > 0.0F)) violated("The vertical field of view cannot be below zero, found: ", p.fovy);
    if (!(p.fovy < std::numbers::pi_v<float>)) {
        violated("The vertical field of view cannot be greater than a half turn, found: ", p.fovy);
    }
    // This guards the division by aspect in the perspective matrix.
    if (!(std::abs(aspect) > epsilon)) violated("The absolute aspect ratio cannot be zero, found: ", aspect);
    if (!(p.near > 0.0F)) violated("The near plane distance cannot be below zero, found: ", p.near);
    if (!(p.far > 0.0F)) violated("The far plane distance cannot be below zero, found: ", p.far);
    if (!(std::abs(p.far - p.near) > epsilon)) {
        std::string message = "The far plane and near plane are too close, found: far: ";
        message += text_form::number(p.far);
        message += ", near: ";
        message += text_form::number(p.near);
        fatal(message);
    }
}

math::Mat4 perspective_matrix(const Perspective& p, float aspect) {
    check_perspective(p, aspect);
    // f is the cotangent of half the field of view. Example: fovy = pi/2 gives f = 1. With aspect
    // 2, near 1 and far 3, the entries are 0.5, 1, -2 and -3.
    const float f = 1.0F / std::tan(p.fovy / 2.0F);
    return math::Mat4(math::Vec4(f / aspect, 0.0F, 0.0F, 0.0F), math::Vec4(0.0F, f, 0.0F, 0.0F),
                      math::Vec4(0.0F, 0.0F, (p.far + p.near) / (p.near - p.far), -1.0F),
                      math::Vec4(0.0F, 0.0F, 2.0F * p.far * p.near / (p.near - p.far), 0.0F));
}

// Unchecked: a zero height, aspect or depth range gives infinite entries.
math::Mat4 orthographic_matrix(const Orthographic& o, float aspect) {
    const float h = o.height * 0.5F;
    const float w = aspect * h;
    // 2 / (2w) equals 1/w. Example: height 4 and aspect 2 give h = 2 and w = 4, so x scales by
    // 0.25 and y by 0.5.
    return math::Mat4(math::Vec4(2.0F / (2.0F * w), 0.0F, 0.0F, 0.0F), math::Vec4(0.0F, 2.0F / (2.0F * h), 0.0F, 0.0F),
                      math::Vec4(0.0F, 0.0F, -2.0F / (o.far - o.near), 0.0F),
                      math::Vec4(0.0F, 0.0F, -(o.far + o.near) / (o.far - o.near), 1.0F));
}

} // namespace

Camera::Camera(Projection initial_projection, float initial_aspect)
    : projection(initial_projection), aspect(initial_aspect) {
    update();
}

void Camera::update() {
    // The inverse of placing the camera at p with orientation q:
    // R(q^-1) * T(-p), with q^-1 = conjugate / squared norm.
    const math::Quat& q = transform.rotation;
    // Dividing the conjugate by the squared norm gives the true inverse even for a quaternion that
    // is not of unit length.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const math::Quat inverse = math::quat_xyzw(-q.x / n, -q.y / n, -q.z / n, q.w / n);
    math::Mat4 translate = math::identity_matrix;
    // Index 3 is the fourth column, where the translation lives, since the matrices here are built
    // column by column.
    translate[3] = math::Vec4(-transform.translation, 1.0F);
    view = math::Mat4(math::rotation_matrix(inverse)) * translate;

    if (const auto* perspective = std::get_if<Perspective>(&projection)) {
        projection_matrix = perspective_matrix(*perspective, aspect);
    } else {
        projection_matrix = orthographic_matrix(std::get<Orthographic>(projection), aspect);
    }
    // Projection is applied after view, so a point goes from world space to camera space to clip
    // space.
    view_projection = projection_matrix * view;
}

} // namespace orvel::renderer
