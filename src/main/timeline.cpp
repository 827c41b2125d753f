#include "main/timeline.hpp"

#include "renderer/math.hpp"
#include "scene/scene.hpp"

namespace orvel::main {

namespace {

constexpr renderer::Vec3 vertical{0.0F, 1.0F, 0.0F};
constexpr float turn_degrees_per_second = 20.0F;
constexpr float dolly_units_per_second = 0.25F;
// The row gives way to the rings here, and F goes.
constexpr float rings_beat = 64.0F;

} // namespace

void Timeline::first_half(scene::Scene& scene, const FrameTime& time, FrameClock& /*clock*/) {
    const renderer::Quat step = renderer::quat_about(vertical, turn_degrees_per_second * time.dt);
    if (time.beat < rings_beat) renderer::turn(scene.node_mut(flamingo_).transform_mut().rotation, step);
    renderer::turn(scene.node_mut(flamingo_end_).transform_mut().rotation, step);
}

void Timeline::second_half(scene::Scene& scene, const FrameTime& time) {
    if (time.beat < rings_beat) {
        scene.camera().transform.translation.z += dolly_units_per_second * time.dt;
    }
}

} // namespace orvel::main
