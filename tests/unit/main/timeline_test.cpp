#include "main/timeline.hpp"

#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "renderer/camera.hpp"
#include "renderer/renderable.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "support/fake_gl.hpp"
#include "support/matrix_assert.hpp"
#include "support/test_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The whole choreography driven deterministically: a fixed seed, a synthetic
// clock, the real scene, and no window, audio or renderer.
namespace {

using orvel::main::frame_time_at;
using orvel::main::FrameClock;
using orvel::main::FrameTime;
using orvel::main::RandomBits;
using orvel::main::SeededBits;
using orvel::main::Timeline;
using orvel::math::Vec3;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Scene;
using orvel::testing::make_scene;

// Counts the draws it passes on.
class CountingBits final : public RandomBits {
public:
    explicit CountingBits(std::uint32_t seed) : inner_(seed) {}
    std::uint32_t next() noexcept override {
        ++draws;
        return inner_.next();
    }
    std::uint64_t draws = 0;

private:
    SeededBits inner_;
};

// What a section of the timeline is judged by.
struct Snapshot {
    std::size_t nodes = 0;
    std::uint64_t instances = 0;
    bool flamingo_live = false;

    bool operator==(const Snapshot&) const = default;
};

// The demo's scene and timeline as the rendering set-up leaves them, played
// frame by frame the way the frame loop calls them.
class Show {
public:
    explicit Show(std::uint32_t seed = 7) : bits(seed) {
        scene.camera().transform.translation = {0.0F, 0.0F, 1.7320509F};
        const NodeId f = scene.spawn(Node("flamingo").with_renderable(renderable));
        const NodeId e = scene.spawn(Node("flamingo_end").with_renderable(renderable));
        timeline.emplace(f, e, bits);
    }

    void frame(float t, float dt) {
        const FrameTime time = frame_time_at(t, dt, clock.previous_beat);
        timeline->first_half(scene, renderable, time, clock);
        if (between_halves) between_halves();
        timeline->second_half(scene, time);
        scene.process(time.t, time.dt);
        scene.update();
        orvel::main::carry_beats(clock, time);
        last = time;
    }

    // Frames at `fps` from music time `start` up to (not including) `until`,
    // calling `look` after each. As in the capture, each delta is the step
    // from the previous frame's music time, the first one's from 0.
    void play(float fps, float until, const std::function<void(const FrameTime&)>& look = {}, float start = 0.0F) {
        double previous = 0.0;
        for (int n = 0;; ++n) {
            const double t = start + n / static_cast<double>(fps);
            if (t >= until) break;
            frame(static_cast<float>(t), static_cast<float>(t - previous));
            previous = t;
            if (look) look(last);
        }
    }

    Snapshot snapshot() const {
        Snapshot s;
        s.nodes = scene.order().size();
        for (const NodeId id : scene.order()) s.instances += scene.node(id).modifiers().instance_count();
        s.flamingo_live = scene.is_live(timeline->flamingo());
        return s;
    }

    orvel::testing::FakeGl fake;
    std::shared_ptr<const orvel::shader::LinkedProgram> program = std::make_shared<const orvel::shader::LinkedProgram>(
        orvel::shader::LinkedProgram::create(orvel::shader::Program(3)));
    orvel::renderer::Renderable renderable{
        orvel::mesh::MeshEntry{std::make_shared<const orvel::mesh::VertexArrayObject>(9), 0, 0, 1080},
        std::make_shared<const orvel::shader::Material>(program)};
    Scene scene = make_scene(16.0F / 9.0F);
    CountingBits bits;
    FrameClock clock;
    std::optional<Timeline> timeline;
    FrameTime last;
    std::function<void()> between_halves;
};

// Music time of a beat value.
float at_beat(float beat) { return (beat + 4.0F) * 60.0F / 128.0F; }

Snapshot expected_for(float beat) {
    if (beat < 32.0F) return {2, 2, true};
    if (beat < 64.0F) return {2, 8, true};       // F draws the row of seven
    if (beat < 192.0F) return {17, 1089, false}; // sixteen rings and E
    return {1, 1, false};                        // E alone
}

// At 2 frames per second from 0.36 s, one frame falls just before beats 32,
// 64 and 192 and the next beyond the following beat (32 beats are exactly 30
// frames): every event index is jumped over.
TEST(Timeline, SectionsFollowTheBeatAtSixtyAndAtTwoFramesPerSecond) {
    const struct {
        float fps;
        float start;
    } runs[] = {{60.0F, 0.0F}, {2.0F, 0.36F}};
    for (const auto [fps, start] : runs) {
        Show show;
        std::vector<std::int32_t> indices;
        show.play(
            fps, 105.0F,
            [&](const FrameTime& time) {
                const Snapshot now = show.snapshot();
                // The section's structure from the first frame of a beat index
                // on: a frame whose index reached an event has run it.
                const float index_beat = static_cast<float>(time.beat_index);
                EXPECT_EQ(now, expected_for(index_beat)) << fps << " fps at beat " << time.beat;
                indices.push_back(time.beat_index);
            },
            start);
        if (fps == 2.0F) {
            for (const std::int32_t event : {32, 64, 192}) {
                EXPECT_EQ(std::ranges::count(indices, event), 0) << "the slow run was meant to skip " << event;
            }
        }
        EXPECT_EQ(show.timeline->ring_counter(), 8U + 16U * 8U) << fps << " fps";
        EXPECT_TRUE(show.timeline->rings().empty()) << fps << " fps";
    }
}

TEST(Timeline, CameraDolliesThenJumpsLookingAtTheOrigin) {
    Show show;
    float previous_z = show.scene.camera().transform.translation.z;
    Vec3 jump_at_previous_index{};
    std::int32_t previous_index = 0;
    int jumps_seen = 0;
    show.play(60.0F, 105.0F, [&](const FrameTime& time) {
        const auto& camera = show.scene.camera().transform;
        if (time.beat < 64.0F) {
            EXPECT_NEAR(camera.translation.z - previous_z, 0.25F * time.dt, 1e-5F) << "dolly at beat " << time.beat;
        } else if (time.beat_index >= 128 && time.beat < 200.0F) {
            const float extent = time.beat_index == 192 ? 0.0F : (time.beat < 192.0F ? 100.0F : 5.0F);
            if (time.beat_index == 192) {
                EXPECT_EQ(camera.translation, Vec3(0, 0, 5)) << "after the rings' removal";
                EXPECT_EQ(camera.rotation, orvel::math::identity_rotation);
            } else {
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_GE(camera.translation[axis], 0.0F) << "beat " << time.beat;
                    EXPECT_LT(camera.translation[axis], extent) << "beat " << time.beat;
                }
            }
            const Vec3 forward = orvel::math::rotation_matrix(camera.rotation) * Vec3(0, 0, -1);
            EXPECT_TRUE(orvel::testing::near(forward, glm::normalize(-camera.translation), 1e-4F))
                << "beat " << time.beat;
            if (time.beat_index != previous_index) {
                EXPECT_NE(camera.translation, jump_at_previous_index) << "a new viewpoint on beat " << time.beat_index;
                ++jumps_seen;
            } else {
                EXPECT_EQ(camera.translation, jump_at_previous_index) << "no jump within a beat";
            }
        }
        previous_z = camera.translation.z;
        jump_at_previous_index = camera.translation;
        previous_index = time.beat_index;
    });
    EXPECT_EQ(jumps_seen, 200 - 128);
    // After beat 200 the camera stays where the last jump put it.
    EXPECT_EQ(show.scene.camera().transform.translation, jump_at_previous_index);
}

TEST(Timeline, BrightnessIsDrawnEachBeatFrom64AndKeptAfter192) {
    Show show;
    std::optional<float> at_192;
    show.play(60.0F, 105.0F, [&](const FrameTime& time) {
        const float b = show.clock.brightness;
        if (time.beat < 64.0F) {
            EXPECT_EQ(b, 0.9F) << "beat " << time.beat;
        } else {
            EXPECT_GE(b, 0.8F) << "beat " << time.beat;
            EXPECT_LT(b, 1.0F) << "beat " << time.beat;
        }
        if (time.beat >= 192.0F) {
            if (!at_192) at_192 = b;
            EXPECT_EQ(b, *at_192) << "beat " << time.beat;
        }
    });
}

TEST(Timeline, RingsPulseWithTheBeat) {
    Show show;
    show.play(60.0F, at_beat(100.0F));
    const auto& rings = show.timeline->rings();
    ASSERT_EQ(rings.size(), 16U);

    const FrameTime now = show.last;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const auto k = static_cast<float>(i + 1);
        const Node& node = show.scene.node(rings[i].node);
        EXPECT_EQ(node.transform().scale, Vec3(k)) << "ring " << k;
        EXPECT_EQ(node.modifiers().instance_count(), static_cast<std::uint64_t>(8 * (i + 1))) << "ring " << k;
        const auto& radius = show.scene.node_mut(rings[i].node).modifiers().get_mut(rings[i].radius);
        EXPECT_NEAR(radius.transform.translation.x, 2.0F * k + std::sin(now.t * 0.5F), 1e-5F) << "ring " << k;
        EXPECT_NEAR(glm::length(rings[i].axis), 1.0F, 1e-5F) << "ring " << k;
    }

    // The spin turns about the ring's axis, forwards while the pulse is
    // positive and backwards once it falls below 0 late in the beat.
    const auto& ring = rings[3];
    auto spin_rotation = [&] {
        return show.scene.node_mut(ring.node).modifiers().get_mut(ring.spin).transform.rotation;
    };
    for (const float frac : {0.1F, 0.9F}) {
        const float t = at_beat(100.0F + frac);
        show.frame(t, 1.0F / 60.0F);
        const auto before = spin_rotation();
        show.frame(t + 1.0F / 60.0F, 1.0F / 60.0F);
        const auto delta = spin_rotation() * glm::inverse(before);
        const float turned = glm::dot(Vec3(delta.x, delta.y, delta.z), ring.axis) * delta.w;
        EXPECT_EQ(turned > 0.0F, show.last.pulse > 0.0F) << "pulse " << show.last.pulse << " at frac " << frac;
        EXPECT_NE(turned, 0.0F);
    }
}

// The angle in degrees between two rotations, in double: from a float dot
// product near 1 the arc cosine could not tell apart angles below 0.04°.
double degrees_between(orvel::math::Quat a, orvel::math::Quat b) {
    const glm::dquat between = glm::normalize(glm::dquat(a)) * glm::conjugate(glm::normalize(glm::dquat(b)));
    const double sine = glm::length(glm::dvec3(between.x, between.y, between.z));
    return 2.0 * std::atan2(sine, std::abs(between.w)) * 57.29577951308232;
}

// The pulse ((1 - frac)^2 - 0.05) * 10 integrated from beat 64 to `beat`:
// 17/6 for each whole beat, then the part of the last one.
double pulse_area_since_64(double beat) {
    const double whole = std::floor(beat - 64.0);
    const double frac = beat - 64.0 - whole;
    const double rest = 1.0 - frac;
    return whole * 17.0 / 6.0 + 10.0 * ((1.0 - rest * rest * rest) / 3.0 - 0.05 * frac);
}

// What the rings look like at the last frame of a run.
struct RingPoses {
    float beat = 0.0F;
    float camera_z = 0.0F;
    std::vector<orvel::math::Quat> spin;
    std::vector<orvel::math::Quat> node;
    std::vector<orvel::math::Quat> node_at_spawn; // before its first turn
    std::vector<Vec3> axis;
};

RingPoses play_rings(float fps, float start, float end) {
    Show show;
    RingPoses poses;
    show.between_halves = [&] {
        if (!poses.node_at_spawn.empty()) return;
        for (const auto& ring : show.timeline->rings()) {
            poses.node_at_spawn.push_back(show.scene.node(ring.node).transform().rotation);
        }
    };
    show.play(fps, end + 0.5F / fps, {}, start);
    poses.beat = show.last.beat;
    poses.camera_z = show.scene.camera().transform.translation.z;
    for (const auto& ring : show.timeline->rings()) {
        poses.spin.push_back(show.scene.node_mut(ring.node).modifiers().get_mut(ring.spin).transform.rotation);
        poses.node.push_back(show.scene.node(ring.node).transform().rotation);
        poses.axis.push_back(ring.axis);
    }
    return poses;
}

// The rings turn by the pulse's mean over each frame, so every frame rate
// arrives at the angle the closed form gives: each ring's spin and node
// have turned by their factor times the pulse's integral since beat 64, in
// seconds. A sample at the frame's own beat instead piles up the error of a
// coarse sum, tens of degrees by 45 s. At 2 frames per second from 0.36 s
// every frame spans a beat and a fifteenth, so the frames step through the
// beat's phases a fifteenth at a time and a sample would stand for a whole
// beat. The dolly stops at beat 64 whichever frame crosses it.
TEST(Timeline, RingsAndDollyFollowTheMusicAtAnyFrameRate) {
    const struct {
        float fps;
        float start;
        float end;
    } runs[] = {
        {240.0F, 0.0F, 45.0F}, {60.0F, 0.0F, 45.0F}, {24.0F, 0.0F, 45.0F}, {7.0F, 0.0F, 45.0F}, {2.0F, 0.36F, 44.86F}};
    constexpr float reference_end = 45.0F;
    const RingPoses reference = play_rings(240.0F, 0.0F, reference_end);
    ASSERT_EQ(reference.spin.size(), 16U);
    for (const auto& run : runs) {
        SCOPED_TRACE(::testing::Message() << run.fps << " fps from " << run.start << " s");
        const RingPoses poses = play_rings(run.fps, run.start, run.end);
        ASSERT_EQ(poses.node_at_spawn.size(), 16U);
        ASSERT_EQ(poses.spin.size(), 16U);
        // Thousands of float steps of a thousandth of a unit each.
        EXPECT_NEAR(poses.camera_z, 1.7320509F + 0.25F * 31.875F, 1e-3F);
        const double seconds_per_beat = 60.0 / 128.0;
        const double turned = pulse_area_since_64(poses.beat) * seconds_per_beat;
        // Rotations repeat every 720 degrees: reduced in double first, the
        // closed form keeps its precision in float.
        auto about = [&](std::size_t i, double factor) {
            return orvel::math::quat_about(poses.axis[i], static_cast<float>(std::fmod(factor * turned, 720.0)));
        };
        const auto stand_up = orvel::math::quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
        for (std::size_t i = 0; i < 16; ++i) {
            const auto ring = static_cast<double>(i + 1);
            const double spin_off = degrees_between(poses.spin[i], about(i, ring + 40.0) * stand_up);
            const double node_off = degrees_between(poses.node[i], about(i, ring + 15.707964) * poses.node_at_spawn[i]);
            EXPECT_LT(spin_off, 0.01) << "ring " << ring << " spin";
            EXPECT_LT(node_off, 0.01) << "ring " << ring << " node";
            if (run.end == reference_end) {
                EXPECT_LT(degrees_between(poses.spin[i], reference.spin[i]), 0.01) << "ring " << ring << " spin";
                EXPECT_LT(degrees_between(poses.node[i], reference.node[i]), 0.01) << "ring " << ring << " node";
            }
        }
    }
}

// Each row starts from the same state (previous beat index and music time)
// and runs one frame; the beat-index checks run for every index passed.
TEST(Timeline, OneFrameRunsTheEventsOfEveryIndexItPassedInOrder) {
    struct Case {
        const char* name;
        float from_beat;
        float to_beat;
        std::function<void(Show&, std::uint64_t draws)> check;
    };
    const Case cases[] = {
        {"index 30 to 40 builds the row", 30.5F, 40.5F,
         [](Show& show, std::uint64_t draws) {
             EXPECT_EQ(draws, 0U);
             EXPECT_EQ(show.snapshot(), (Snapshot{2, 8, true}));
         }},
        {"index 30 to 70 builds the row, then the rings; brightness for 64 to 70", 30.5F, 70.5F,
         [](Show& show, std::uint64_t draws) {
             EXPECT_EQ(draws, 16U * 4U + 7U);
             EXPECT_EQ(show.snapshot(), (Snapshot{17, 1089, false}));
         }},
        {"index 64: rings spawned before F goes, brightness drawn too", 63.5F, 64.2F,
         [](Show& show, std::uint64_t draws) {
             EXPECT_EQ(draws, 16U * 4U + 1U);
             // F still held slot 0 while the rings were spawned.
             EXPECT_EQ(show.timeline->rings().front().node.index(), 2U);
             EXPECT_NE(show.clock.brightness, 0.9F);
         }},
        {"index 192: the jump draws, then the removal resets the camera", 191.5F, 192.3F,
         [](Show& show, std::uint64_t draws) {
             EXPECT_EQ(draws, 3U) << "no brightness at beat 192";
             EXPECT_EQ(show.snapshot(), (Snapshot{1, 1, false}));
             EXPECT_EQ(show.scene.camera().transform.translation, Vec3(0, 0, 5));
         }},
        {"a frame jumping over 192 still removes the rings", 190.5F, 195.5F,
         [](Show& show, std::uint64_t draws) {
             EXPECT_EQ(draws, 1U + 5U * 3U) << "191's brightness as a frame on it draws it, jumps for 191 to 195";
             EXPECT_EQ(show.snapshot(), (Snapshot{1, 1, false}));
             // 193 to 195 jump again after the removal, inside the small cube.
             const Vec3 p = show.scene.camera().transform.translation;
             EXPECT_TRUE(p.x < 5.0F && p.y < 5.0F && p.z < 5.0F && p != Vec3(0, 0, 5))
                 << p.x << " " << p.y << " " << p.z;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show show;
        // Arrive at the starting beat with every earlier event played.
        if (c.from_beat > 0.0F) show.play(60.0F, at_beat(c.from_beat));
        show.frame(at_beat(c.from_beat), 1.0F / 60.0F);
        const std::uint64_t before = show.bits.draws;
        show.frame(at_beat(c.to_beat), 1.0F / 60.0F);
        c.check(show, show.bits.draws - before);
    }
}

// The first frame compares its index with 0: at index 0 nothing runs, and
// a first frame already past beat 32 catches up on the row.
TEST(Timeline, FirstFrameComparesWithIndexZero) {
    Show at_zero;
    at_zero.frame(at_beat(0.5F), 1.0F / 60.0F);
    EXPECT_EQ(at_zero.bits.draws, 0U);
    EXPECT_EQ(at_zero.snapshot(), (Snapshot{2, 2, true}));

    Show late;
    late.frame(at_beat(40.0F), 1.0F / 60.0F);
    EXPECT_EQ(late.snapshot(), (Snapshot{2, 8, true}));
}

// At one frame per second a frame spans 2.13 beats: the frame at beat
// 192.27 catches up on 191, whose brightness a frame on it draws, and the
// one at 200.8 on 199, whose jump a frame on it makes. Caught up on as a
// frame on them would have run them, the events draw the same random
// numbers in the same order, and the show ends the same.
TEST(Timeline, EventsCaughtUpOnRunAsOnAFrameOfTheirOwn) {
    Show fine;
    fine.play(60.0F, 100.0F);
    Show coarse;
    coarse.play(1.0F, 100.0F);
    EXPECT_EQ(coarse.bits.draws, fine.bits.draws);
    EXPECT_EQ(coarse.clock.brightness, fine.clock.brightness);
    EXPECT_EQ(coarse.scene.camera().transform.translation, fine.scene.camera().transform.translation);
    EXPECT_EQ(coarse.scene.camera().transform.rotation, fine.scene.camera().transform.rotation);
}

TEST(Timeline, SameSeedSameShow) {
    Show first(11);
    Show second(11);
    first.play(2.0F, 100.0F);
    second.play(2.0F, 100.0F);
    EXPECT_EQ(first.scene.camera().transform.translation, second.scene.camera().transform.translation);
    EXPECT_EQ(first.clock.brightness, second.clock.brightness);
    Show other(12);
    other.play(2.0F, 100.0F);
    EXPECT_NE(first.scene.camera().transform.translation, other.scene.camera().transform.translation);
}

TEST(RandomDraws, AreThe24HighBitsScaledIntoTheUnitInterval) {
    struct Fixed final : RandomBits {
        std::uint32_t value;
        explicit Fixed(std::uint32_t v) : value(v) {}
        std::uint32_t next() noexcept override { return value; }
    };
    const struct {
        std::uint32_t bits;
        float expected;
    } cases[] = {{0, 0.0F},
                 {0xFFU, 0.0F},
                 {0x100U, 1.0F / 16777216.0F},
                 {0x80000000U, 0.5F},
                 {0xFFFFFFFFU, 16777215.0F / 16777216.0F}};
    for (const auto& c : cases) {
        Fixed fixed(c.bits);
        EXPECT_EQ(orvel::main::unit_draw(fixed), c.expected) << std::hex << c.bits;
    }
}

} // namespace
