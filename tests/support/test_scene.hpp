#pragma once

#include "renderer/camera.hpp"
#include "scene/scene.hpp"

namespace orvel::testing {

// A scene whose camera has the demo's lens (a 60-degree vertical field of
// view, near 0.1, far 1000); most tests never look through it, but a scene
// needs one.
inline scene::Scene make_scene(float aspect = 1.0F) {
    return scene::Scene(renderer::Camera(renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, aspect));
}

} // namespace orvel::testing
