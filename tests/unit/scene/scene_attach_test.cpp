/*
 * Tests Scene::attach: how it rewrites parent links, children lists, roots and the flat order,
 * when it marks nodes dirty, and which calls end in a fatal stop. attach leaves structure_version
 * alone and appends to the parent's children in call order. It moves a subtree within the order
 * only when the subtree sits before its new parent. The world matrix catches up on the next
 * update.
 */
#include "scene/scene.hpp"

#include "support/expect_fatal.hpp"
#include "support/matrix_assert.hpp"
#include "support/test_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Scene;
using orvel::testing::make_scene;
using ::testing::ElementsAre;

TEST(SceneAttach, KeepsEveryHierarchyInvariant) {
    Scene scene = make_scene();
    const NodeId parent = scene.spawn(Node("parent"));
    const NodeId first = scene.spawn(Node("first"));
    const NodeId second = scene.spawn(Node("second"));
    scene.update();
    const auto version = scene.structure_version();

    scene.attach(second, parent);
    scene.attach(first, parent);

    EXPECT_EQ(scene.node(first).parent(), parent);
    EXPECT_EQ(scene.node(second).parent(), parent);
    // Children keep the order of the attach calls, not the spawn order.
    EXPECT_THAT(scene.node(parent).children(), ElementsAre(second, first));
    EXPECT_THAT(scene.roots(), ElementsAre(parent));
    EXPECT_THAT(scene.order(), ElementsAre(parent, first, second)); // already after their parent: unmoved
    // The attached child is marked dirty so the next update recomputes its world, while the parent
    // stays clean.
    EXPECT_TRUE(scene.node(first).dirty());
    EXPECT_FALSE(scene.node(parent).dirty());
    // Attaching changes only links, so the structure version stays where it was.
    EXPECT_EQ(scene.structure_version(), version);
}

// order [child, grandchild, other, parent]: the child's subtree has to move
// behind the parent, keeping its own order; the other node stays put.
TEST(SceneAttach, MovesTheSubtreeBehindItsNewParent) {
    Scene scene = make_scene();
    const NodeId child = scene.spawn(Node("child"));
    const NodeId grandchild = scene.spawn(Node("grandchild"));
    const NodeId other = scene.spawn(Node("other"));
    const NodeId parent = scene.spawn(Node("parent"));
    scene.attach(grandchild, child);

    // Order before is child, grandchild, other, parent; the child and grandchild are moved behind
    // parent as one block.
    scene.attach(child, parent);
    EXPECT_THAT(scene.order(), ElementsAre(other, parent, child, grandchild));
    EXPECT_THAT(scene.roots(), ElementsAre(other, parent));
}

TEST(SceneAttach, ReparentingMovesTheChildBetweenParents) {
    Scene scene = make_scene();
    const NodeId old_parent = scene.spawn(Node("old"));
    const NodeId new_parent = scene.spawn(Node("new"));
    const NodeId child = scene.spawn(Node("child"));
    const NodeId sibling = scene.spawn(Node("sibling"));
    scene.attach(child, old_parent);
    scene.attach(sibling, old_parent);

    // Attaching an already attached node takes it off the old parent's children list first.
    scene.attach(child, new_parent);
    EXPECT_THAT(scene.node(old_parent).children(), ElementsAre(sibling));
    EXPECT_THAT(scene.node(new_parent).children(), ElementsAre(child));
    EXPECT_EQ(scene.node(child).parent(), new_parent);
    // child is not a root before or after the move, so roots stay unchanged.
    EXPECT_THAT(scene.roots(), ElementsAre(old_parent, new_parent));
}

TEST(SceneAttach, ChildWorldFollowsItsParentFromTheNextUpdate) {
    Scene scene = make_scene();
    const NodeId parent = scene.spawn(Node("parent"));
    const NodeId child = scene.spawn(Node("child"));
    scene.node_mut(parent).transform_mut().translation = {10, 0, 0};
    scene.node_mut(child).transform_mut().translation = {0, 1, 0};
    scene.update();

    scene.attach(child, parent);
    scene.update();
    // The child's local (0,1,0) is now applied on top of the parent's (10,0,0), giving (10,1,0).
    EXPECT_TRUE(orvel::testing::near(orvel::testing::point(scene.node(child).world(), {0, 0, 0}), {10, 1, 0}));
    EXPECT_EQ(scene.node(child).world_tick(), scene.tick());
    // Only the child is restamped; the parent keeps the previous tick's stamp because it did not
    // change.
    EXPECT_EQ(scene.node(parent).world_tick(), scene.tick() - 1);
}

TEST(SceneAttachDeathTest, RefusesStaleHandlesSelfAndCycles) {
    Scene scene = make_scene();
    const NodeId top = scene.spawn(Node("top"));
    const NodeId middle = scene.spawn(Node("middle"));
    const NodeId bottom = scene.spawn(Node("bottom"));
    const NodeId gone = scene.spawn(Node("gone"));
    scene.attach(middle, top);
    scene.attach(bottom, middle);
    ASSERT_TRUE(scene.remove(gone));

    // A stale handle on either side stops with the same removed-node message.
    ORVEL_EXPECT_FATAL(scene.attach(gone, top), "NodeId { index: 3, generation: 0 } refers to a removed node");
    ORVEL_EXPECT_FATAL(scene.attach(top, gone), "NodeId { index: 3, generation: 0 } refers to a removed node");
    ORVEL_EXPECT_FATAL(scene.attach(middle, middle), "cannot attach NodeId { index: 1, generation: 0 } to itself");
    // Attaching a node below its own descendant would form a cycle. Both the grandparent case and
    // the direct parent case are refused, with a message naming both handles.
    ORVEL_EXPECT_FATAL(scene.attach(top, bottom),
                       "cannot attach NodeId { index: 0, generation: 0 } below NodeId { index: 2, generation: 0 }, "
                       "one of its own descendants");
    ORVEL_EXPECT_FATAL(scene.attach(middle, bottom),
                       "cannot attach NodeId { index: 1, generation: 0 } below NodeId { index: 2, generation: 0 }, "
                       "one of its own descendants");
}

} // namespace
