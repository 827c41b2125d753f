/*
 * Tests Scene::update: the tick, the per-node world and instance stamps, the structure version and
 * changed_tick, along with the camera step and tracing spans. Family builds a small stamped
 * hierarchy so each test can change one thing and see which stamps move. A node's world is
 * restamped when it or an ancestor changed, and its instance list only when its modifier stack
 * changed. structure_version moves once per update if any node's instance count differs from the
 * one the previous update handed out.
 */
#include "scene/scene.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"
#include "scene/array.hpp"
#include "scene/offset.hpp"
#include "support/matrix_assert.hpp"
#include "support/span_log.hpp"
#include "support/test_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using orvel::math::Mat4;
using orvel::math::Vec3;
using orvel::renderer::Transform;
using orvel::scene::Array;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Offset;
using orvel::scene::Scene;
using orvel::testing::make_scene;
using orvel::testing::near;
using orvel::testing::point;

// Builds a Transform with only its translation set, leaving the other fields at their defaults.
Transform translation(float x, float y, float z) {
    Transform t;
    t.translation = {x, y, z};
    return t;
}

// root -> child -> grandchild, and an unrelated top-level node; all updated
// once, so nothing is dirty.
struct Family {
    // Members are initialised in declaration order, so scene exists before the spawns that use it,
    // and root, child, grandchild and other take indices 0 to 3.
    Scene scene = make_scene();
    NodeId root = scene.spawn(Node("root"));
    NodeId child = scene.spawn(Node("child"));
    NodeId grandchild = scene.spawn(Node("grandchild"));
    NodeId other = scene.spawn(Node("other"));

    Family() {
        scene.attach(child, root);
        scene.attach(grandchild, child);
        scene.node_mut(child).transform_mut().translation = {0, 1, 0};
        // A scale of 2 on the grandchild lets the world test show that scale is applied before the
        // ancestors' translations.
        scene.node_mut(grandchild).transform_mut().scale = Vec3(2);
        scene.update();
    }

    // Returns the tick at which the node's world matrix was last recomputed.
    std::uint64_t stamp(NodeId id) const { return scene.node(id).world_tick(); }
};

TEST(SceneUpdate, FirstUpdateStampsEverySpawnedNode) {
    Family f;
    // The first update advances the tick from 0 to 1.
    EXPECT_EQ(f.scene.tick(), 1U);
    for (const NodeId id : {f.root, f.child, f.grandchild, f.other}) {
        EXPECT_EQ(f.stamp(id), 1U) << describe(id);
        EXPECT_FALSE(f.scene.node(id).dirty()) << describe(id);
    }
}

TEST(SceneUpdate, TopLevelChangeRestampsOnlyThatNode) {
    Family f;
    f.scene.node_mut(f.other).transform_mut().translation = {5, 0, 0};
    f.scene.update();
    EXPECT_EQ(f.stamp(f.other), 2U);
    EXPECT_TRUE(near(f.scene.node(f.other).world(), f.scene.node(f.other).transform().matrix()));
    EXPECT_EQ(f.stamp(f.root), 1U);
    // Unrelated nodes keep their stamp of 1, because only a dirty node and its descendants are
    // restamped.
    EXPECT_EQ(f.stamp(f.grandchild), 1U);
}

TEST(SceneUpdate, ParentChangeReachesEveryDescendantInOnePass) {
    Family f;
    f.scene.node_mut(f.root).transform_mut().translation = {10, 0, 0};
    f.scene.update();
    for (const NodeId id : {f.root, f.child, f.grandchild}) EXPECT_EQ(f.stamp(id), 2U) << describe(id);
    EXPECT_EQ(f.stamp(f.other), 1U);
    // Grandchild world = root * child * grandchild: scaled by 2, then moved up
    // by the child and across by the root.
    EXPECT_TRUE(near(point(f.scene.node(f.grandchild).world(), {1, 0, 0}), {12, 1, 0}));
}

TEST(SceneUpdate, ChildChangeLeavesTheParentsStamp) {
    Family f;
    f.scene.node_mut(f.child).transform_mut().translation = {0, 3, 0};
    f.scene.update();
    EXPECT_EQ(f.stamp(f.root), 1U);
    EXPECT_EQ(f.stamp(f.child), 2U);
    EXPECT_EQ(f.stamp(f.grandchild), 2U);
    // With the root at the origin, the grandchild's origin lands at the child's new (0,3,0).
    EXPECT_TRUE(near(point(f.scene.node(f.grandchild).world(), {0, 0, 0}), {0, 3, 0}));
}

TEST(SceneUpdate, IdleUpdatesOnlyAdvanceTheTick) {
    Family f;
    f.scene.node_mut(f.other).modifiers().push(Array(translation(1, 0, 0), 3));
    f.scene.update();
    const auto version = f.scene.structure_version();
    const auto instances_stamp = f.scene.node(f.other).instances_tick();

    f.scene.update();
    f.scene.update();
    // Two idle updates take the tick from 2 to 4 while every stamp stays.
    EXPECT_EQ(f.scene.tick(), 4U);
    EXPECT_EQ(f.scene.structure_version(), version);
    // The instance stamp stays because the stack was not dirty.
    EXPECT_EQ(f.scene.node(f.other).instances_tick(), instances_stamp);
    for (const NodeId id : {f.root, f.child, f.grandchild}) EXPECT_EQ(f.stamp(id), 1U) << describe(id);
    EXPECT_EQ(f.stamp(f.other), 1U);
}

TEST(SceneUpdate, TransformAndModifierChangesAreIndependent) {
    Family f;
    f.scene.node_mut(f.root).transform_mut().translation = {1, 0, 0};
    f.scene.node_mut(f.other).modifiers().push(Offset(translation(0, 0, 1)));
    f.scene.update();
    // The root's transform changed but its modifiers did not, so its instances_tick stays at 0,
    // never having been evaluated.
    EXPECT_EQ(f.scene.node(f.root).instances_tick(), 0U);
    // other's new Offset is evaluated at tick 2, while its world stamp stays at 1.
    EXPECT_EQ(f.scene.node(f.other).instances_tick(), 2U);
    EXPECT_EQ(f.stamp(f.other), 1U);
}

// Each row changes modifier stacks of up to three nodes in one frame; the
// structure version moves once if any node's instance count changed.
TEST(SceneUpdate, StructureVersionMovesOnceWhenInstanceCountsChange) {
    // Each case rebuilds Ring, so every change starts from the same stamped scene: three nodes
    // with a 7-instance Array each, plus one plain node.
    struct Ring {
        Scene scene = make_scene();
        std::vector<NodeId> nodes;
        std::vector<orvel::scene::ModifierHandle<Array>> arrays;
        // Drawn as one instance so far: its stack has never had a slot.
        NodeId plain{0, 0};
        Ring() {
            for (int i = 0; i < 3; ++i) {
                nodes.push_back(scene.spawn(Node("n")));
                arrays.push_back(scene.node_mut(nodes.back()).modifiers().push(Array(translation(1, 0, 0), 7)));
            }
            plain = scene.spawn(Node("plain"));
            scene.update();
        }
        // Reaches the Array through a fresh node_mut temporary on each call, since NodeMut access
        // cannot be kept.
        Array& array(std::size_t i) { return scene.node_mut(nodes[i]).modifiers().get_mut(arrays[i]); }
    };
    const struct {
        const char* name;
        std::function<void(Ring&)> change;
        std::uint64_t growth;
    } cases[] = {
        {"one count changes", [](Ring& r) { r.array(1).count = 3; }, 1},
        {"three counts change",
         [](Ring& r) {
             // Three counts change in one frame, yet growth is 1, because the version moves once
             // per update, not once per node.
             for (std::size_t i = 0; i < 3; ++i) r.array(i).count = 9;
         },
         1},
        {"a step changes, counts stay",
         [](Ring& r) {
             // A new step moves the instances but keeps their count, so the version does not grow.
             r.array(0).step.translation = {2, 0, 0};
         },
         0},
        {"an offset is appended", [](Ring& r) { r.scene.node_mut(r.nodes[2]).modifiers().push(Offset()); }, 0},
        {"a count drops to zero", [](Ring& r) { r.array(2).count = 0; }, 1},
        {"a stack is cleared back to one instance", [](Ring& r) { r.scene.node_mut(r.nodes[0]).modifiers().clear(); },
         1},
        {"a slot is disabled",
         [](Ring& r) { r.scene.node_mut(r.nodes[0]).modifiers().set_enabled(r.arrays[0], false); }, 1},
        // The count to compare with is the one the last update handed out (a
        // stack without slots is one instance), not that of a list never built.
        {"a plain node's first offset keeps one instance",
         [](Ring& r) { r.scene.node_mut(r.plain).modifiers().push(Offset(translation(0, 1, 0))); }, 0},
        {"a plain node's first array of none",
         [](Ring& r) { r.scene.node_mut(r.plain).modifiers().push(Array(Transform{}, 0)); }, 1},
        {"a fresh node gets an array of one",
         [](Ring& r) { r.scene.node_mut(r.scene.spawn(Node("fresh"))).modifiers().push(Array(Transform{}, 1)); },
         1}, // the spawn itself
    };
    // growth is how far structure_version must rise after one update; the second update checks
    // that an idle frame adds nothing.
    for (const auto& c : cases) {
        Ring ring;
        const auto version = ring.scene.structure_version();
        c.change(ring);
        ring.scene.update();
        EXPECT_EQ(ring.scene.structure_version(), version + c.growth) << c.name;
        ring.scene.update();
        EXPECT_EQ(ring.scene.structure_version(), version + c.growth) << c.name << ", idle frame";
    }
}

TEST(SceneUpdate, EvaluatedInstancesAreStampedAndReadable) {
    Scene scene = make_scene();
    const NodeId row = scene.spawn(Node("row"));
    auto& modifiers = scene.node_mut(row).modifiers();
    modifiers.push(Offset(translation(-6, 0, 0)));
    const auto array = modifiers.push(Array(translation(2, 0, 0), 7));
    scene.update();
    // A stack pushed before the first update is evaluated at tick 1 and yields seven instances.
    EXPECT_EQ(scene.node(row).instances_tick(), 1U);
    EXPECT_EQ(scene.node(row).modifiers().instance_count(), 7U);

    scene.node_mut(row).modifiers().get_mut(array).count = 2;
    scene.update();
    EXPECT_EQ(scene.node(row).instances_tick(), 2U);
    ASSERT_EQ(scene.node(row).modifiers().instance_count(), 2U);
    // Instance 1 of the two combines the -6 offset with one +2 array step, giving x = -4.
    EXPECT_TRUE(near(point(scene.node(row).modifiers().instances()[1], {0, 0, 0}), {-4, 0, 0}));
}

// The last tick that stamped anything: idle updates and camera moves leave it,
// a moved node or a changed modifier stack advance it.
TEST(SceneUpdate, ChangedTickMovesOnlyWhenSomethingIsStamped) {
    Scene scene = make_scene();
    // No update has stamped anything yet, so changed_tick starts at 0.
    EXPECT_EQ(scene.changed_tick(), 0U);
    const NodeId node = scene.spawn(Node("node"));
    scene.update();
    EXPECT_EQ(scene.changed_tick(), 1U);
    scene.camera().transform.translation = {0, 0, 5};
    scene.update();
    scene.update();
    // Camera moves and idle frames are not counted, so the value stays at the tick that first
    // stamped the node.
    EXPECT_EQ(scene.changed_tick(), 1U);
    scene.node_mut(node).transform_mut().translation.x = 2;
    scene.update();
    // The moved node is restamped at tick 4, which becomes changed_tick.
    EXPECT_EQ(scene.changed_tick(), 4U);
    const auto array = scene.node_mut(node).modifiers().push(Array(translation(1, 0, 0), 2));
    scene.update();
    EXPECT_EQ(scene.changed_tick(), 5U);
    scene.node_mut(node).modifiers().get_mut(array).step = translation(3, 0, 0);
    scene.update();
    // Changing only an array step still restamps the instance list, so tick 6 counts as a change.
    EXPECT_EQ(scene.changed_tick(), 6U);
}

// The update pass starts with the camera: a camera that cannot be updated
// stops the pass before the tick advances or any node is stamped.
TEST(SceneUpdateDeathTest, CameraIsUpdatedFirst) {
    Scene scene = make_scene();
    scene.camera().transform.translation = {0, 0, 5};
    scene.update();
    // A camera at z = 5 maps the world origin to z = -5 in view space.
    EXPECT_TRUE(near(point(scene.camera().view, {0, 0, 0}), {0, 0, -5}));

    // Checked in a child, since a fatal stop marks the whole process.
    EXPECT_EXIT(
        {
            Scene broken = make_scene();
            const NodeId node = broken.spawn(Node("node"));
            broken.camera().aspect = 0.0F;
            try {
                // An aspect of 0 makes the camera update stop. The catch then checks that nothing
                // was stamped and reports the result as exit code 3 or 4.
                broken.update();
            } catch (const orvel::FatalStop& stop) {
                const bool untouched = broken.tick() == 0 && broken.changed_tick() == 0 && broken.node(node).dirty() &&
                                       broken.node(node).world_tick() == 0;
                std::fprintf(stderr, "%s: %s\n", stop.message().c_str(),
                             untouched ? "nothing updated" : "nodes updated before the camera");
                std::exit(untouched ? 3 : 4);
            }
            std::fprintf(stderr, "no fatal stop\n");
            std::exit(5);
        },
        ::testing::ExitedWithCode(3), "The absolute aspect ratio cannot be zero, found: 0.0: nothing updated");
}

TEST(SceneUpdate, PassesRunInsideTheirSpans) {
    Scene scene = make_scene();
    scene.spawn(Node("n"));
    std::vector<std::string> spans;
    {
        // SpanLog records enter and exit lines while it is alive; the inner block ends it before
        // spans is checked.
        const orvel::testing::SpanLog log(spans);
        scene.process(0.0F, 0.0F);
        scene.update();
    }
    // Each pass opens and closes its own span before the next pass starts.
    EXPECT_THAT(spans, ::testing::ElementsAre("enter orvel::scene process", "exit orvel::scene process",
                                              "enter orvel::scene update", "exit orvel::scene update"));
}

} // namespace
