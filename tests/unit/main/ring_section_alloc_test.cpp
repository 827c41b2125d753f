#include "scene/scene.hpp"

#include "allocation_counter.hpp"
#include "scene/array.hpp"
#include "scene/offset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Allocations the calling thread makes while it lives.
class CountAllocations {
public:
    CountAllocations() noexcept : start_(orvel::testing::allocations_on_this_thread()) {}
    [[nodiscard]] std::uint64_t count() const noexcept { return orvel::testing::allocations_on_this_thread() - start_; }

private:
    std::uint64_t start_;
};

using orvel::math::Quat;
using orvel::math::quat_about;
using orvel::math::quat_xyzw;
using orvel::math::turn;
using orvel::math::Vec3;
using orvel::scene::Array;
using orvel::scene::ModifierHandle;
using orvel::scene::ModifierStack;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Offset;
using orvel::scene::Scene;

struct Ring {
    ModifierHandle<Offset> radius;
    ModifierHandle<Offset> spin;
    NodeId node;
    Vec3 axis;
};

// The demo's sixteen rings of 8, 16, ... 128 instances, plus the turning
// start-up node, animated the way the timeline animates them every frame.
class RingShow {
public:
    RingShow() {
        for (std::uint32_t k = 1; k <= 16; ++k) {
            const std::uint32_t n = 8 * k;
            Node node("grid");
            node.transform_mut().scale = Vec3(static_cast<float>(n) * 0.125F);
            const NodeId id = scene_.spawn(std::move(node));
            auto& modifiers = scene_.node_mut(id).modifiers();
            orvel::renderer::Transform stand_up;
            stand_up.rotation = quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
            const auto spin = modifiers.push(Offset(stand_up));
            orvel::renderer::Transform out;
            out.translation = {1.0F, 0.0F, 0.0F};
            const auto radius = modifiers.push(Offset(out));
            orvel::renderer::Transform step;
            step.rotation = glm::normalize(quat_about({0, 0, 1}, 360.0F / static_cast<float>(n)));
            modifiers.push(Array(step, n));
            const Vec3 axis = glm::normalize(Vec3(0.3F, 0.5F + 0.01F * static_cast<float>(k), 0.7F));
            turn(scene_.node_mut(id).transform_mut().rotation, quat_about(axis, 123.0F * static_cast<float>(k)));
            rings_.push_back(Ring{radius, spin, id, axis});
        }
        turning_ = scene_.spawn(Node("flamingo"));
    }

    void frame() {
        time_ += dt;
        const float pulse = 9.5F;
        const float s = std::sin(time_ * 0.5F);
        turn(scene_.node_mut(turning_).transform_mut().rotation, quat_about({0, 1, 0}, 20.0F * dt));
        for (std::size_t i = 0; i < rings_.size(); ++i) {
            const Ring& ring = rings_[i];
            const auto position = static_cast<float>(i + 1);
            ModifierStack& modifiers = scene_.node_mut(ring.node).modifiers();
            turn(modifiers.get_mut(ring.spin).transform.rotation,
                 quat_about(ring.axis, (position + 40.0F) * pulse * dt));
            turn(scene_.node_mut(ring.node).transform_mut().rotation,
                 quat_about(ring.axis, (position + 15.707964F) * pulse * dt));
            modifiers.get_mut(ring.radius).transform.translation = {2.0F * position + s, 0.0F, 0.0F};
        }
        scene_.process(time_, dt);
        scene_.update();
    }

    const Scene& scene() const { return scene_; }

private:
    static constexpr float dt = 1.0F / 60.0F;
    Scene scene_{orvel::renderer::Camera(orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, 16.0F / 9.0F)};
    std::vector<Ring> rings_;
    NodeId turning_{0, 0};
    float time_ = 0.0F;
};

TEST(SceneAllocation, WarmRingFrameDoesNotAllocate) {
    RingShow show;
    {
        // The first frame grows the instance buffers: proof that allocations
        // are seen at all.
        const CountAllocations cold;
        show.frame();
        EXPECT_GT(cold.count(), 0U);
    }
    // From the second frame on: both buffers of each stack got their room
    // in the first.
    for (int frame = 0; frame < 3; ++frame) {
        const CountAllocations warm;
        show.frame();
        EXPECT_EQ(warm.count(), 0U) << "warm frame " << frame;
    }
    std::uint64_t instances = 0;
    for (const orvel::scene::Slot& slot : show.scene().slots()) instances += slot.node()->modifiers().instance_count();
    EXPECT_EQ(instances, 1088U + 1U);
    EXPECT_EQ(show.scene().node(NodeId(0, 0)).instances_tick(), show.scene().tick());
}

} // namespace
