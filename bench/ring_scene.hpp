#pragma once

// The demo's ring section for the CPU benchmark: sixteen rings, ring k
// holding 8k instances, all turning every frame, plus one turning flamingo,
// animated the way the timeline animates them.

#include "renderer/math.hpp"
#include "renderer/renderable.hpp"
#include "scene/array.hpp"
#include "scene/offset.hpp"
#include "scene/scene.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvel::bench {

struct Ring {
    scene::ModifierHandle<scene::Offset> radius;
    scene::ModifierHandle<scene::Offset> spin;
    scene::NodeId node;
    renderer::Vec3 axis;
};

class RingSection {
public:
    // Sixteen rings of 8, 16, ... 128 instances at node scale k and one plain
    // turning node, all drawing `renderable`.
    RingSection(scene::Scene& scene, const renderer::Renderable& renderable) {
        for (std::uint32_t k = 1; k <= 16; ++k) {
            const std::uint32_t n = 8 * k;
            scene::Node node("grid");
            node.transform_mut().scale = renderer::Vec3(static_cast<float>(k));
            const scene::NodeId id = scene.spawn(std::move(node).with_renderable(renderable));
            scene::ModifierStack& stack = scene.node_mut(id).modifiers();
            renderer::Transform stand_up;
            stand_up.rotation = renderer::quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
            const auto spin = stack.push(scene::Offset(stand_up));
            renderer::Transform out;
            out.translation = {1.0F, 0.0F, 0.0F};
            const auto radius = stack.push(scene::Offset(out));
            renderer::Transform step;
            step.rotation = glm::normalize(renderer::quat_about({0, 0, 1}, 360.0F / static_cast<float>(n)));
            stack.push(scene::Array(step, n));
            const float kf = static_cast<float>(k);
            const renderer::Vec3 axis = glm::normalize(renderer::Vec3(0.3F + 0.05F * kf, 0.9F - 0.04F * kf, 0.5F));
            renderer::turn(scene.node_mut(id).transform_mut().rotation, renderer::quat_about(axis, 123.0F * kf));
            rings_.push_back(Ring{radius, spin, id, axis});
        }
        turning_ = scene.spawn(scene::Node("flamingo_end").with_renderable(renderable));
    }

    // What the timeline does to the section each frame: every ring's spin,
    // turn and radius change, and the lone flamingo turns.
    void animate(scene::Scene& scene, float t, float dt, float pulse) const {
        renderer::turn(scene.node_mut(turning_).transform_mut().rotation, renderer::quat_about({0, 1, 0}, 20.0F * dt));
        const float s = std::sin(t * 0.5F);
        for (std::size_t i = 0; i < rings_.size(); ++i) {
            const Ring& ring = rings_[i];
            const auto position = static_cast<float>(i + 1);
            scene::ModifierStack& stack = scene.node_mut(ring.node).modifiers();
            renderer::turn(stack.get_mut(ring.spin).transform.rotation,
                           renderer::quat_about(ring.axis, (position + 40.0F) * pulse * dt));
            stack.get_mut(ring.radius).transform.translation = {2.0F * position + s, 0.0F, 0.0F};
            renderer::turn(scene.node_mut(ring.node).transform_mut().rotation,
                           renderer::quat_about(ring.axis, (position + 15.707964F) * pulse * dt));
        }
    }

private:
    std::vector<Ring> rings_;
    scene::NodeId turning_{0, 0};
};

} // namespace orvel::bench
