/*
 * Tests the per-node processor stack and the scene's process pass with Scripted, a processor that
 * appends a line to a shared log when it runs and when it is destroyed. The order of the log lines
 * shows the order in which processors run and are dropped. The scene tests pair process with
 * update to show that transform edits made by a processor reach the same frame's world matrices.
 */
#include "scene/processor_stack.hpp"

#include "scene/node.hpp"
#include "scene/scene.hpp"
#include "support/matrix_assert.hpp"
#include "support/test_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Processor;
using orvel::scene::ProcessorStack;
using orvel::scene::Scene;
using orvel::testing::make_scene;
using ::testing::ElementsAre;

// Runs `action` on its node and notes who ran with which times.
class Scripted final : public Processor {
public:
    // log_ is a reference, so the vector passed in must outlive this processor, since the
    // destructor also writes to it.
    Scripted(std::string name, std::vector<std::string>& log, std::function<void(Node&)> action = {})
        : name_(std::move(name)), log_(log), action_(std::move(action)) {}
    Scripted(const Scripted&) = delete;
    Scripted& operator=(const Scripted&) = delete;
    // Logging on destruction lets tests see when, and in which order, a stack releases its
    // processors.
    ~Scripted() override { log_.push_back("drop " + name_); }

    void process(Node& node, float time, float delta) override {
        // std::to_string prints a float with six decimals, so 1.5 appears as 1.500000 in the
        // expected log lines.
        log_.push_back(name_ + " on " + node.name() + " at " + std::to_string(time) + "/" + std::to_string(delta));
        if (action_) action_(node);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::function<void(Node&)> action_;
};

TEST(ProcessorStack, ClearDropsFirstToLastAndAdvancesTheGeneration) {
    std::vector<std::string> log;
    ProcessorStack stack;
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(stack.generation(), 0U);
    stack.push(std::make_unique<Scripted>("a", log));
    stack.push(std::make_unique<Scripted>("b", log));
    ASSERT_EQ(stack.slots().size(), 2U);
    EXPECT_TRUE(stack.slots()[0].enabled && stack.slots()[1].enabled);

    stack.clear();
    EXPECT_THAT(log, ElementsAre("drop a", "drop b"));
    EXPECT_TRUE(stack.empty());
    // Each clear advances the generation by one.
    EXPECT_EQ(stack.generation(), 1U);
    stack.clear();
    EXPECT_EQ(stack.generation(), 2U); // even when there was nothing to drop
}

TEST(ProcessorStack, GenerationWrapsOnClear) {
    ProcessorStack stack;
    // Starting from the largest 32-bit generation, one clear wraps it to zero.
    stack.force_generation_for_testing(4294967295U);
    stack.clear();
    EXPECT_EQ(stack.generation(), 0U);
}

TEST(ProcessPass, RunsEnabledProcessorsInOrderParentsFirst) {
    std::vector<std::string> log;
    Scene scene = make_scene();
    const NodeId child = scene.spawn(Node("child"));
    const NodeId parent = scene.spawn(Node("parent"));
    scene.attach(child, parent);
    scene.processors_mut(child).push(std::make_unique<Scripted>("c1", log));
    scene.processors_mut(parent).push(std::make_unique<Scripted>("p1", log));
    // push returns the new slot, so enabled can be switched off in place; p2 stays on the stack
    // but the pass skips it.
    scene.processors_mut(parent).push(std::make_unique<Scripted>("p2", log)).enabled = false;
    scene.processors_mut(parent).push(std::make_unique<Scripted>("p3", log));

    // child was spawned first, yet its processor runs after the parent's, because the pass walks
    // the scene order and attach moved child behind its parent.
    scene.process(1.5F, 0.25F);
    EXPECT_THAT(log, ElementsAre("p1 on parent at 1.500000/0.250000", "p3 on parent at 1.500000/0.250000",
                                 "c1 on child at 1.500000/0.250000"));
}

TEST(ProcessPass, TransformChangesArePickedUpBySameFramesUpdate) {
    std::vector<std::string> log;
    Scene scene = make_scene();
    const NodeId mover = scene.spawn(Node("mover"));
    const NodeId still = scene.spawn(Node("still"));
    // Stamps both nodes at tick 1 so the later update can show which one is restamped.
    scene.update();
    scene.processors_mut(mover).push(
        std::make_unique<Scripted>("move", log, [](Node& node) { node.transform_mut().translation.x += 1.0F; }));

    scene.process(0.0F, 0.0F);
    scene.update();
    EXPECT_EQ(scene.node(mover).world_tick(), scene.tick());
    EXPECT_TRUE(orvel::testing::near(orvel::testing::point(scene.node(mover).world(), {0, 0, 0}), {1, 0, 0}));
    // No processor touches still, so it keeps the stamp from the first update.
    EXPECT_EQ(scene.node(still).world_tick(), 1U);
}

TEST(ProcessPass, WithoutProcessorsNothingChanges) {
    Scene scene = make_scene();
    const NodeId id = scene.spawn(Node("n"));
    scene.update();
    const auto version = scene.structure_version();
    // With no processors the pass marks nothing dirty, leaves the tick at 1 and leaves the
    // structure version unchanged.
    scene.process(3.0F, 0.5F);
    EXPECT_FALSE(scene.node(id).dirty());
    EXPECT_FALSE(scene.node(id).modifiers().dirty());
    EXPECT_EQ(scene.tick(), 1U);
    EXPECT_EQ(scene.structure_version(), version);
}

} // namespace
