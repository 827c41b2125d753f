/*
 * Checks that NodeId is a strict two-field handle and that a freshly built Node starts in the
 * state the scene's first update expects. The static assertions fix NodeId's conversions at
 * compile time. The tests then cover its text form, its equality and the defaults of a new Node.
 */
#include "scene/node.hpp"

#include "core/text_form.hpp"
#include "scene/node_id.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

using orvel::math::identity_matrix;
using orvel::scene::Node;
using orvel::scene::NodeId;

// These rule out implicit conversion in either direction and construction from one integer, so a
// NodeId can only be built from both an index and a generation, and never default-built.
static_assert(!std::is_convertible_v<std::uint32_t, NodeId>);
static_assert(!std::is_convertible_v<NodeId, std::uint32_t>);
static_assert(!std::is_constructible_v<NodeId, std::uint32_t>);
static_assert(!std::is_default_constructible_v<NodeId>);

TEST(NodeId, TextFormNamesBothFields) {
    EXPECT_EQ(describe(NodeId(3, 1)), "NodeId { index: 3, generation: 1 }");
    // The largest 32-bit index prints in full, so the text form neither narrows nor wraps it.
    EXPECT_EQ(orvel::text_form::render(NodeId(4294967295U, 0)), "NodeId { index: 4294967295, generation: 0 }");
    EXPECT_EQ(orvel::text_form::render(std::vector{NodeId(0, 0), NodeId(1, 2)}),
              "[\n"
              "    NodeId { index: 0, generation: 0 },\n"
              "    NodeId { index: 1, generation: 2 },\n"
              "]");
}

TEST(NodeId, EqualWhenBothFieldsAre) {
    EXPECT_EQ(NodeId(2, 5), NodeId(2, 5));
    EXPECT_NE(NodeId(2, 5), NodeId(2, 6));
    EXPECT_NE(NodeId(2, 5), NodeId(3, 5));
}

TEST(Node, NewNodeIsAnIdentityTopLevelNodeWaitingForItsFirstUpdate) {
    const Node node("grid");
    EXPECT_EQ(node.name(), "grid");
    EXPECT_EQ(node.transform(), orvel::renderer::Transform{});
    EXPECT_EQ(node.world(), identity_matrix);
    EXPECT_EQ(node.world_tick(), 0U);
    EXPECT_EQ(node.instances_tick(), 0U);
    EXPECT_FALSE(node.parent().has_value());
    EXPECT_TRUE(node.children().empty());
    // A new node is dirty so that the first update stamps it, while its empty modifier stack is
    // clean yet still reports one instance.
    EXPECT_TRUE(node.dirty());
    EXPECT_FALSE(node.modifiers().dirty());
    EXPECT_EQ(node.modifiers().instance_count(), 1U);
}

} // namespace
