#pragma once

#include "main/frame_loop.hpp"
#include "scene/node_id.hpp"

namespace orvel::scene {
class Scene;
}

// What the scene holds and how it moves over the run, driven by the frame's
// music time and beat. It knows nothing of clocks, audio, windows or GL:
// everything comes in through its arguments, so a test or an offline
// renderer can drive it frame by frame.
namespace orvel::main {

class Timeline {
public:
    // The two start-up nodes: `flamingo` (F) and `flamingo_end` (E).
    Timeline(scene::NodeId flamingo, scene::NodeId flamingo_end) noexcept
        : flamingo_(flamingo), flamingo_end_(flamingo_end) {}

    // Before the clear: the start-up nodes turn at 20 degrees per second
    // about the vertical axis (F only before beat 64).
    void first_half(scene::Scene& scene, const FrameTime& time, FrameClock& clock);

    // After the aspect ratio is set: before beat 64 the camera dollies back
    // along +Z at a quarter unit per second.
    void second_half(scene::Scene& scene, const FrameTime& time);

    [[nodiscard]] scene::NodeId flamingo() const noexcept { return flamingo_; }
    [[nodiscard]] scene::NodeId flamingo_end() const noexcept { return flamingo_end_; }

private:
    scene::NodeId flamingo_;
    scene::NodeId flamingo_end_;
};

} // namespace orvel::main
