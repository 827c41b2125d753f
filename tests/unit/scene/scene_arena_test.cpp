/*
 * Tests the scene's slot arena: spawning into new or freed slots, generation-checked handles,
 * subtree removal, growth of the arena and fatal stops on handles that are not live. Each spawn
 * and each successful remove advances structure_version by one. A freed slot is refilled under its
 * generation plus one, which is what makes the old NodeId stop being live. Recording shows how
 * removal releases a slot's processors, and the concepts check that NodeMut write access works
 * only on a temporary.
 */
#include "scene/scene.hpp"

#include "scene/array.hpp"
#include "support/expect_fatal.hpp"
#include "support/matrix_assert.hpp"
#include "support/test_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Scene;
using orvel::testing::make_scene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Write access cannot be kept: its members work on the temporary only.
template <typename T>
concept TurnsWhenKept = requires(T& kept) { kept.transform_mut(); };
template <typename T>
concept StacksWhenKept = requires(T& kept) { kept.modifiers(); };
template <typename T>
concept TurnsAsTemporary = requires(T&& temporary) { std::move(temporary).transform_mut(); };
// The concepts test which member calls compile on an lvalue and which on an rvalue, so these
// assertions stop the build if NodeMut members become callable through a named variable.
static_assert(TurnsAsTemporary<orvel::scene::NodeMut>);
static_assert(!TurnsWhenKept<orvel::scene::NodeMut> && !StacksWhenKept<orvel::scene::NodeMut>);
// Copying is ruled out as well.
static_assert(!std::is_copy_constructible_v<orvel::scene::NodeMut>);

TEST(SceneArena, NewSceneIsEmpty) {
    const Scene scene = make_scene();
    EXPECT_THAT(scene.slots(), IsEmpty());
    EXPECT_THAT(scene.roots(), IsEmpty());
    EXPECT_THAT(scene.order(), IsEmpty());
    EXPECT_EQ(scene.tick(), 0U);
    EXPECT_EQ(scene.structure_version(), 0U);
    // A new scene's sun direction is the +z unit vector.
    EXPECT_EQ(scene.sun_direction(), orvel::math::Vec3(0, 0, 1));
}

TEST(SceneArena, SpawnFillsNewSlotsAsTopLevelNodes) {
    Scene scene = make_scene();
    Node moved("moved");
    moved.transform_mut().translation = {1, 2, 3};
    const NodeId a = scene.spawn(Node("a"));
    const NodeId b = scene.spawn(std::move(moved));

    // Fresh slots are handed out in index order, each at generation 0.
    EXPECT_EQ(a, NodeId(0, 0));
    EXPECT_EQ(b, NodeId(1, 0));
    EXPECT_EQ(scene.structure_version(), 2U);
    EXPECT_THAT(scene.roots(), ElementsAre(a, b));
    EXPECT_THAT(scene.order(), ElementsAre(a, b));
    EXPECT_TRUE(scene.is_live(a) && scene.is_live(b));
    // Top-level, so the world matrix is the local one straight away; the
    // stamp waits for the first update.
    EXPECT_TRUE(orvel::testing::near(scene.node(b).world(), scene.node(b).transform().matrix()));
    EXPECT_EQ(scene.node(b).world_tick(), 0U);
    EXPECT_TRUE(scene.node(b).dirty());
}

TEST(SceneArena, RemovedSlotIsReusedUnderTheNextGeneration) {
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("a"));
    const NodeId b = scene.spawn(Node("b"));
    EXPECT_TRUE(scene.remove(a));
    // A second removal of the same handle fails because its slot is already vacant.
    EXPECT_FALSE(scene.remove(a));
    EXPECT_EQ(scene.structure_version(), 3U); // the failed removal changed nothing

    const NodeId c = scene.spawn(Node("c"));
    // Slot 0 is refilled with its generation raised from 0 to 1, so the old handle a no longer
    // matches.
    EXPECT_EQ(c, NodeId(0, 1));
    EXPECT_FALSE(scene.is_live(a));
    EXPECT_EQ(scene.node(c).name(), "c");
    // The refilled node is appended after b in both order and roots rather than taking a's old
    // place.
    EXPECT_THAT(scene.order(), ElementsAre(b, c));
    EXPECT_THAT(scene.roots(), ElementsAre(b, c));
    EXPECT_EQ(scene.structure_version(), 4U);
}

TEST(SceneArena, NeverIssuedHandlesAreNotLive) {
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("a"));
    // Index 7 was never allocated, slot 0 has not reached generation 1, and slot 1 was never
    // filled.
    const NodeId cases[] = {NodeId(7, 0), NodeId(0, 1), NodeId(1, 0)};
    for (const NodeId id : cases) {
        EXPECT_FALSE(scene.is_live(id)) << describe(id);
        EXPECT_FALSE(scene.remove(id)) << describe(id);
    }
    EXPECT_TRUE(scene.is_live(a));
    // The failed removals leave the version at 1, the count from the single spawn.
    EXPECT_EQ(scene.structure_version(), 1U);
}

// A with children [B, C], B with child D: removal walks later children
// first, so slots are vacated A, C, B, D and refilled D, B, C, A.
TEST(SceneArena, RemoveFreesTheWholeSubtreeInVisitingOrder) {
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("A"));
    const NodeId b = scene.spawn(Node("B"));
    const NodeId c = scene.spawn(Node("C"));
    const NodeId d = scene.spawn(Node("D"));
    const NodeId x = scene.spawn(Node("X"));
    scene.attach(b, a);
    scene.attach(c, a);
    scene.attach(d, b);
    const auto version = scene.structure_version();

    // One removal of A frees four nodes but advances structure_version only once.
    EXPECT_TRUE(scene.remove(a));
    EXPECT_EQ(scene.structure_version(), version + 1);
    for (const NodeId id : {a, b, c, d}) EXPECT_FALSE(scene.is_live(id)) << describe(id);
    EXPECT_THAT(scene.order(), ElementsAre(x));
    EXPECT_THAT(scene.roots(), ElementsAre(x));

    const NodeId reused[] = {scene.spawn(Node("1")), scene.spawn(Node("2")), scene.spawn(Node("3")),
                             scene.spawn(Node("4"))};
    // Freed slots are reused last-vacated-first, each at generation 1.
    EXPECT_THAT(reused,
                ElementsAre(NodeId(d.index(), 1), NodeId(b.index(), 1), NodeId(c.index(), 1), NodeId(a.index(), 1)));
    // Once the four freed slots are used up, the next spawn takes index 5, the first unused index
    // after X's 4.
    EXPECT_EQ(scene.spawn(Node("5")), NodeId(5, 0));
}

TEST(SceneArena, RemovingAChildLeavesItsParentAndSiblings) {
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("A"));
    const NodeId b = scene.spawn(Node("B"));
    const NodeId c = scene.spawn(Node("C"));
    const NodeId d = scene.spawn(Node("D"));
    for (const NodeId child : {b, c, d}) scene.attach(child, a);

    // Only C leaves, and its siblings keep their relative order in the parent's children and in
    // the scene order.
    EXPECT_TRUE(scene.remove(c));
    EXPECT_THAT(scene.node(a).children(), ElementsAre(b, d));
    EXPECT_THAT(scene.order(), ElementsAre(a, b, d));
    EXPECT_THAT(scene.roots(), ElementsAre(a));
    EXPECT_TRUE(scene.is_live(a) && scene.is_live(b) && scene.is_live(d));
}

TEST(SceneArena, GenerationWrapsToZero) {
    Scene scene = make_scene();
    const NodeId first = scene.spawn(Node("first"));
    ASSERT_TRUE(scene.remove(first));
    // Sets slot 0's generation to the largest 32-bit value so that the next spawn there is issued
    // with it.
    scene.force_generation_for_testing(0, 4294967295U);

    const NodeId last = scene.spawn(Node("last"));
    EXPECT_EQ(last, NodeId(0, 4294967295U));
    ASSERT_TRUE(scene.remove(last));
    // Refilling after that generation wraps it to 0.
    const NodeId wrapped = scene.spawn(Node("wrapped"));
    EXPECT_EQ(wrapped, NodeId(0, 0));
    EXPECT_FALSE(scene.is_live(last));
    // After a full cycle the very first handle matches again; nothing guards
    // against that.
    EXPECT_TRUE(scene.is_live(first));
}

// Unlike Scripted, logs only a bare run line and a drop line on destruction; the log vector must
// outlive it.
class Recording final : public orvel::scene::Processor {
public:
    Recording(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording() override { log_.push_back("drop " + name_); }
    void process(Node&, float, float) override { log_.push_back("run " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(SceneArena, RemovalDropsTheSlotsProcessors) {
    std::vector<std::string> log;
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("a"));
    scene.processors_mut(a).push(std::make_unique<Recording>("first", log));
    scene.processors_mut(a).push(std::make_unique<Recording>("second", log));

    ASSERT_TRUE(scene.remove(a));
    // Removing the node drops its processors in push order, first to last.
    EXPECT_THAT(log, ElementsAre("drop first", "drop second"));

    const NodeId b = scene.spawn(Node("b"));
    ASSERT_EQ(b.index(), a.index());
    EXPECT_TRUE(scene.processors(b).empty());
    // The node in the reused slot sees an empty stack whose generation is 1, as after a single
    // clear.
    EXPECT_EQ(scene.processors(b).generation(), 1U);
    scene.process(0.0F, 0.0F);
    // Processing after reuse neither runs nor drops anything more.
    EXPECT_THAT(log, ElementsAre("drop first", "drop second"));
}

// Growing the arena moves every slot: nodes, their modifiers and the slots'
// processors must arrive intact, vacant slots must stay vacant.
TEST(SceneArena, GrowingTheArenaKeepsEverySlotsContents) {
    std::vector<std::string> log;
    Scene scene = make_scene();
    std::vector<NodeId> ids;
    for (std::size_t i = 0; i < 300; ++i) {
        // Names this long do not fit a small-string buffer, so the name check also covers
        // heap-held strings as the slots move.
        Node node("node " + std::to_string(i) + " with a name too long for the small-string buffer");
        // Each node carries an Array with count i % 5, which is later checked as its instance
        // count, including zero.
        node.modifiers().push(orvel::scene::Array(orvel::renderer::Transform{}, static_cast<std::uint32_t>(i % 5)));
        ids.push_back(scene.spawn(std::move(node)));
        // Vacates slots 0, 1, 3, 4, 6, 7, ... for later spawns to refill.
        if (i % 3 == 0) {
            // The i / 2 targets are distinct, already issued ids, and the ASSERT confirms each one
            // was still live; at i = 0 the node spawned just above is the one removed.
            ASSERT_TRUE(scene.remove(ids[i / 2]));
        }
        // Index 8 is never among the i / 2 targets, so this processor must survive every later
        // growth.
        if (i == 8) scene.processors_mut(ids[8]).push(std::make_unique<Recording>("kept", log));
    }
    scene.update();
    std::size_t occupied = 0;
    // Counts the filled slots, which must equal the order length: no vacant slot came back filled
    // and no live node was lost.
    for (const orvel::scene::Slot& slot : scene.slots()) occupied += slot.node() != nullptr ? 1U : 0U;
    EXPECT_EQ(occupied, scene.order().size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Removed ids are skipped, since their slots may now hold other nodes under later
        // generations.
        if (!scene.is_live(ids[i])) continue;
        const Node& node = scene.node(ids[i]);
        EXPECT_EQ(node.name(), "node " + std::to_string(i) + " with a name too long for the small-string buffer");
        EXPECT_EQ(node.modifiers().instance_count(), i % 5);
    }
    ASSERT_TRUE(scene.is_live(ids[8]));
    EXPECT_EQ(scene.processors(ids[8]).slots().size(), 1U);
    scene.process(0.0F, 0.0F);
    EXPECT_THAT(log, ElementsAre("run kept"));
}

TEST(SceneArenaDeathTest, AccessorsStopOnHandlesThatAreNotLive) {
    Scene scene = make_scene();
    const NodeId a = scene.spawn(Node("a"));
    ASSERT_TRUE(scene.remove(a));
    // The fatal message names the handle in its text form, and every accessor uses the same
    // wording.
    const auto message = "NodeId { index: 0, generation: 0 } refers to a removed node";
    ORVEL_EXPECT_FATAL((void)scene.node(a), message);
    ORVEL_EXPECT_FATAL((void)scene.node_mut(a), message);
    ORVEL_EXPECT_FATAL((void)scene.processors_mut(a), message);
    // An index beyond the arena gets the same message as a stale handle.
    ORVEL_EXPECT_FATAL((void)scene.node(NodeId(2, 0)), "NodeId { index: 2, generation: 0 } refers to a removed node");
}

} // namespace
