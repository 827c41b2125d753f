#include "main/timeline.hpp"

#include "main/beat_clock.hpp"
#include "main/sections.hpp"
#include "renderer/renderable.hpp"
#include "scene/array.hpp"
#include "scene/scene.hpp"

#include <algorithm>
#include <cmath>

namespace orvel::main {

namespace {

using math::quat_about;
using math::turn;
using math::Vec3;
using renderer::Transform;

constexpr Vec3 vertical{0.0F, 1.0F, 0.0F};
constexpr float turn_degrees_per_second = 20.0F;
constexpr float dolly_units_per_second = 0.25F;

// The events fall on the beats at which the show's sections start, each a
// whole beat.
constexpr std::int32_t start_index(SectionId id) { return static_cast<std::int32_t>(section(id).from_beat); }
static_assert(std::ranges::all_of(sections, [](const Section& s) {
    return static_cast<float>(static_cast<std::int32_t>(s.from_beat)) == s.from_beat;
}));
constexpr std::int32_t row_index = start_index(SectionId::row);
constexpr std::int32_t rings_index = start_index(SectionId::rings);
constexpr std::int32_t jumps_index = start_index(SectionId::jumps);
constexpr std::int32_t rings_gone_index = start_index(SectionId::lone_flamingo);
constexpr std::int32_t jumps_until_index = start_index(SectionId::fade);
// The beat at which F's turn and the dolly stop and the rings begin to turn.
constexpr float rings_beat = section(SectionId::rings).from_beat;
// Every event lies at an index from 32 to 199 (jumps end at 200), so the
// catch-up loop visits no others, however far the clock moved.
constexpr std::int32_t last_event_index = jumps_until_index - 1;

constexpr float wide_jump_extent = 100.0F;
constexpr float narrow_jump_extent = 5.0F;

Transform moved_to(float x) {
    Transform t;
    t.translation = {x, 0.0F, 0.0F};
    return t;
}

// The share of the frame's span of beats that lies before `limit`, so that
// a motion ending there stops at the same point whichever frame crosses it.
// A frame that spans no beats (one on a stalled stream) counts whole or not
// at all by its own beat.
float share_before(const FrameTime& time, float limit) {
    const float low = std::min(time.previous_beat, time.beat);
    const float high = std::max(time.previous_beat, time.beat);
    if (low == high) return time.beat < limit ? 1.0F : 0.0F;
    return std::clamp((limit - low) / (high - low), 0.0F, 1.0F);
}

// The pulse that turns the rings over this frame: its mean over the frame's
// span of beats, taken as nothing before the rings appeared. A sample at the
// frame's own beat would stand for the whole span, and a pulse that swings
// from 9.5 to -0.5 within a beat would then add up to a different angle at
// every frame rate. A frame that spans no beats keeps that sample.
float ring_pulse(const FrameTime& time) {
    if (time.beat == time.previous_beat) return time.pulse;
    const bool spawned_within = time.previous_beat < rings_beat && time.beat >= rings_beat;
    const float from = spawned_within ? rings_beat : time.previous_beat;
    return pulse_area(from, time.beat) / (time.beat - time.previous_beat);
}

} // namespace

void Timeline::first_half(scene::Scene& scene, const renderer::Renderable& renderable, const FrameTime& time,
                          FrameClock& clock) {
    const math::Quat step = quat_about(vertical, turn_degrees_per_second * time.dt);
    if (time.beat < rings_beat) turn(scene.node_mut(flamingo_).transform_mut().rotation, step);
    turn(scene.node_mut(flamingo_end_).transform_mut().rotation, step);

    const std::int32_t previous_index = beat_index(time.previous_beat);
    if (time.beat_index == previous_index) return;
    // Every index passed since the last frame, in order, each with its own
    // rules: a slow frame that jumps over beat 64 must still bring the rings,
    // and one that jumps over 192 must still take them away.
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{previous_index} + 1, row_index);
    const std::int64_t last = std::min<std::int64_t>(time.beat_index, last_event_index);
    for (std::int64_t index = first; index <= last; ++index) {
        run_beat(scene, renderable, static_cast<std::int32_t>(index), clock);
    }
}

// The conditions read the index, not the frame's beat: an index caught up
// on does what a frame landing on it would have done (192 and 200 are whole
// beats, so for the frame's own index the two agree). A frame at beat 193.2
// that catches up on 191 still draws 191's brightness, and the random
// sequence stays the same at any frame rate.
void Timeline::run_beat(scene::Scene& scene, const renderer::Renderable& renderable, std::int32_t index,
                        FrameClock& clock) {
    if (index == row_index) {
        scene::ModifierStack& stack = scene.node_mut(flamingo_).modifiers();
        (void)stack.push(scene::Offset(moved_to(-6.0F)));
        (void)stack.push(scene::Array(moved_to(2.0F), 7));
    }
    if (index == rings_index) {
        spawn_rings(scene, renderable);
        (void)scene.remove(flamingo_);
    }
    if (index >= rings_index && index < rings_gone_index) clock.brightness = 0.8F + 0.2F * draw();
    if (index >= jumps_index && index < jumps_until_index) jump_camera(scene, index);
    // At 192 the jump above still runs (and draws its three numbers, which
    // keeps the random sequence in step), then the removal puts the camera
    // back at (0, 0, 5).
    if (index == rings_gone_index) remove_rings(scene);
}

void Timeline::spawn_rings(scene::Scene& scene, const renderer::Renderable& renderable) {
    rings_.reserve(rings_.size() + 16);
    for (int k = 1; k <= 16; ++k) {
        const std::uint32_t n = ring_counter_;
        scene::Node node("grid");
        node.transform_mut().scale = Vec3(static_cast<float>(n) * 0.125F);
        const scene::NodeId id = scene.spawn(std::move(node).with_renderable(renderable));

        scene::ModifierStack& stack = scene.node_mut(id).modifiers();
        Transform stand_up;
        stand_up.rotation = math::quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
        const auto spin = stack.push(scene::Offset(stand_up));
        const auto radius = stack.push(scene::Offset(moved_to(1.0F)));
        Transform around;
        around.rotation = math::normalize(quat_about({0.0F, 0.0F, 1.0F}, 360.0F / static_cast<float>(n)));
        (void)stack.push(scene::Array(around, n));

        const float r1 = draw();
        const float r2 = draw();
        const float r3 = draw();
        const float r4 = draw();
        const Vec3 axis = math::normalize(Vec3(r1, r2, r3));
        turn(scene.node_mut(id).transform_mut().rotation, quat_about(axis, r4 * 1000.0F));

        rings_.push_back(Ring{radius, spin, id, axis});
        ring_counter_ += 8;
    }
}

void Timeline::jump_camera(scene::Scene& scene, std::int32_t index) {
    const float rx = draw();
    const float ry = draw();
    const float rz = draw();
    const float extent = index < rings_gone_index ? wide_jump_extent : narrow_jump_extent;
    const Vec3 position(rx * extent, ry * extent, rz * extent);
    renderer::Transform& camera = scene.camera().transform;
    camera.translation = position;
    camera.rotation = math::look_at_origin(position);
}

void Timeline::remove_rings(scene::Scene& scene) {
    for (const Ring& ring : rings_) (void)scene.remove(ring.node);
    rings_.clear();
    // From (0, 0, 5) the identity already looks at the origin.
    scene.camera().transform.translation = {0.0F, 0.0F, 5.0F};
    scene.camera().transform.rotation = math::identity_rotation;
}

void Timeline::second_half(scene::Scene& scene, const FrameTime& time) {
    const float dolly_share = share_before(time, rings_beat);
    if (dolly_share > 0.0F) scene.camera().transform.translation.z += dolly_units_per_second * time.dt * dolly_share;
    if (rings_.empty()) return;

    const float s = std::sin(time.t * 0.5F);
    const float pulse = ring_pulse(time);
    for (std::size_t i = 0; i < rings_.size(); ++i) {
        const Ring& ring = rings_[i];
        const auto position = static_cast<float>(i + 1);
        turn(scene.node_mut(ring.node).modifiers().get_mut(ring.spin).transform.rotation,
             quat_about(ring.axis, (position + 40.0F) * pulse * time.dt));
        turn(scene.node_mut(ring.node).transform_mut().rotation,
             quat_about(ring.axis, (position + 15.707964F) * pulse * time.dt));
        scene.node_mut(ring.node).modifiers().get_mut(ring.radius).transform.translation = {2.0F * position + s, 0.0F,
                                                                                            0.0F};
    }
}

} // namespace orvel::main
