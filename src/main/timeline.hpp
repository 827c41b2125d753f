#pragma once

#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "math/math.hpp"
#include "scene/modifier.hpp"
#include "scene/node_id.hpp"
#include "scene/offset.hpp"

#include <cstdint>
#include <vector>

namespace orvel::renderer {
class Renderable;
}
namespace orvel::scene {
class Scene;
}

// What the scene holds and how it moves over the run, beat by beat: two
// flamingos turning, a row of seven at beat 32, sixteen pulsing rings from
// beat 64, a camera jump on every beat from 128, the rings gone at 192.
//
// It knows nothing of clocks, audio, windows or GL: the frame's time, the
// scene, the renderable to spawn and the random source all come in from
// outside, so a test or an offline renderer can drive it frame by frame with
// a fixed seed.
namespace orvel::main {

// One ring of flamingos, in spawn order.
struct Ring {
    scene::ModifierHandle<scene::Offset> radius; // second modifier: the ring's radius
    scene::ModifierHandle<scene::Offset> spin;   // first modifier: turns each flamingo in place
    scene::NodeId node;
    math::Vec3 axis; // unit length, random
};

class Timeline {
public:
    // The two start-up nodes: `flamingo` (F) and `flamingo_end` (E). The
    // ring counter starts at 8, with no rings.
    Timeline(scene::NodeId flamingo, scene::NodeId flamingo_end, RandomBits& random) noexcept
        : flamingo_(flamingo), flamingo_end_(flamingo_end), random_(&random) {}

    // Before the clear: the start-up nodes turn, then the events of every
    // beat index passed since the last frame run, in order. May change the
    // clock's brightness.
    void first_half(scene::Scene& scene, const renderer::Renderable& renderable, const FrameTime& time,
                    FrameClock& clock);

    // After the aspect ratio is set: the camera dolly and the ring animation.
    void second_half(scene::Scene& scene, const FrameTime& time);

    [[nodiscard]] scene::NodeId flamingo() const noexcept { return flamingo_; }
    [[nodiscard]] scene::NodeId flamingo_end() const noexcept { return flamingo_end_; }
    [[nodiscard]] const std::vector<Ring>& rings() const noexcept { return rings_; }
    [[nodiscard]] std::uint32_t ring_counter() const noexcept { return ring_counter_; }

private:
    void run_beat(scene::Scene& scene, const renderer::Renderable& renderable, std::int32_t index, FrameClock& clock);
    void spawn_rings(scene::Scene& scene, const renderer::Renderable& renderable);
    void jump_camera(scene::Scene& scene, std::int32_t index);
    void remove_rings(scene::Scene& scene);
    [[nodiscard]] float draw() noexcept { return unit_draw(*random_); }

    scene::NodeId flamingo_;
    scene::NodeId flamingo_end_;
    RandomBits* random_;
    std::uint32_t ring_counter_ = 8;
    std::vector<Ring> rings_;
};

} // namespace orvel::main
