#pragma once

#include "math/math.hpp"
#include "renderer/transform.hpp"

#include <variant>

namespace orvel::renderer {

// The standard OpenGL perspective projection, depth mapped to -1 ... 1.
struct Perspective {
    float fovy; // vertical field of view, radians
    float near;
    float far;

    bool operator==(const Perspective&) const = default;
};

// A box centred on the view axis, `height` high and aspect * height wide.
struct Orthographic {
    float height;
    float near;
    float far;

    bool operator==(const Orthographic&) const = default;
};

using Projection = std::variant<Perspective, Orthographic>;

// Looks along its local -Z axis with +Y up. The application writes
// `projection`, `transform` and `aspect`; `update` is the only writer of the
// three matrices, and the scene runs it at the start of every update.
struct Camera {
    Projection projection;
    Transform transform; // translation is the camera position; scale is unused
    float aspect;        // viewport width / height
    math::Mat4 view = math::identity_matrix;
    math::Mat4 projection_matrix = math::identity_matrix;
    math::Mat4 view_projection = math::identity_matrix;

    // Identity transform (at the origin, looking down -Z), matrices already
    // computed.
    Camera(Projection initial_projection, float initial_aspect);

    // A perspective projection outside 0 < fovy < pi, |aspect| > epsilon,
    // near > 0, far > 0, |far - near| > epsilon is a fatal stop naming the
    // first violated bound and the offending value.
    void update();
};

} // namespace orvel::renderer
