#include "main/timeline.hpp"

#include "allocation_counter.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "renderer/camera.hpp"
#include "renderer/renderable.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "support/fake_gl.hpp"
#include "support/test_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

// Once the rings are there, a frame of the demo's scene allocates nothing:
// the timeline animating sixteen rings, then Scene::process and
// Scene::update re-evaluating every ring's modifier stack.
namespace {

using orvel::main::frame_time_at;
using orvel::main::FrameTime;
using orvel::scene::Node;
using orvel::scene::NodeId;

// Allocations the calling thread makes while it lives.
class CountAllocations {
public:
    CountAllocations() noexcept : start_(orvel::testing::allocations_on_this_thread()) {}
    [[nodiscard]] std::uint64_t count() const noexcept { return orvel::testing::allocations_on_this_thread() - start_; }

private:
    std::uint64_t start_;
};

// The demo's timeline, seeded, played frame by frame at 60 frames per second
// from the start of the music, each frame followed by the scene's passes as
// the demo runs them. The fake GL only links the renderable's program.
class Show {
public:
    Show() {
        const NodeId f = scene.spawn(Node("flamingo").with_renderable(renderable));
        const NodeId e = scene.spawn(Node("flamingo_end").with_renderable(renderable));
        timeline.emplace(f, e, bits);
    }

    static FrameTime time_of(int frame) { return frame_time_at(static_cast<float>(frame) / 60.0F, 1.0F / 60.0F); }

    void play(int frame) {
        const FrameTime time = frame_time_at(static_cast<float>(frame) / 60.0F, 1.0F / 60.0F, clock.previous_beat);
        timeline->first_half(scene, renderable, time, clock);
        timeline->second_half(scene, time);
        scene.process(time.t, time.dt);
        scene.update();
        orvel::main::carry_beats(clock, time);
    }

    orvel::testing::FakeGl fake;
    orvel::renderer::Renderable renderable{
        orvel::mesh::MeshEntry{std::make_shared<const orvel::mesh::VertexArrayObject>(9), 0, 0, 1080},
        std::make_shared<const orvel::shader::Material>(std::make_shared<const orvel::shader::LinkedProgram>(
            orvel::shader::LinkedProgram::create(orvel::shader::Program(3))))};
    orvel::scene::Scene scene = orvel::testing::make_scene(16.0F / 9.0F);
    orvel::main::SeededBits bits{1};
    orvel::main::FrameClock clock;
    std::optional<orvel::main::Timeline> timeline;
};

TEST(RingSectionAllocation, WarmRingFramesDoNotAllocate) {
    Show show;
    int frame = 0;
    std::uint64_t spawning = 0;
    while (show.timeline->rings().empty()) {
        const CountAllocations made;
        show.play(frame++);
        spawning = made.count();
    }
    // The frame that spawned the rings grew their instance buffers: proof
    // that allocations are seen at all.
    EXPECT_GT(spawning, 0U);
    ASSERT_EQ(show.timeline->rings().size(), 16U);

    // Every later frame up to the rings' removal at beat 192, the camera
    // jumps included: both buffers of each stack got their room in the
    // first evaluation.
    int allocating_frames = 0;
    int first_allocating = -1;
    std::uint64_t most = 0;
    for (; Show::time_of(frame).beat_index < 192; ++frame) {
        const CountAllocations made;
        show.play(frame);
        if (made.count() == 0) continue;
        if (allocating_frames++ == 0) first_allocating = frame;
        most = std::max(most, made.count());
    }
    EXPECT_EQ(allocating_frames, 0) << "the first at frame " << first_allocating << ", at most " << most
                                    << " allocations in one";

    // And the frames did the work: sixteen rings of 8 to 128 instances
    // beside the turning flamingo, every ring re-evaluated in the last frame.
    std::uint64_t instances = 0;
    for (const NodeId id : show.scene.order()) instances += show.scene.node(id).modifiers().instance_count();
    EXPECT_EQ(instances, 1088U + 1U);
    for (const orvel::main::Ring& ring : show.timeline->rings()) {
        EXPECT_EQ(show.scene.node(ring.node).instances_tick(), show.scene.tick());
    }
}

} // namespace
