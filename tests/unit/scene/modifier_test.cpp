/*
 * Exercises ModifierStack, which holds Offset and Array modifiers in push order and, on evaluate,
 * turns the enabled ones into a list of instance matrices, with each later modifier acting outside
 * the earlier ones. push returns a handle typed by its modifier. get_mut uses that handle to reach
 * the modifier and marks the stack dirty. clear drops every slot and makes older handles fatal to
 * use. An empty or fully disabled stack yields a single identity instance, and the helpers reduce
 * each instance to where it sends the origin.
 */
#include "scene/modifier_stack.hpp"

#include "scene/array.hpp"
#include "scene/offset.hpp"
#include "support/expect_fatal.hpp"
#include "support/matrix_assert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <type_traits>
#include <vector>

namespace {

using orvel::math::identity_matrix;
using orvel::math::Mat4;
using orvel::math::Quat;
using orvel::math::quat_about;
using orvel::math::quat_xyzw;
using orvel::math::Vec3;
using orvel::renderer::Transform;
using orvel::scene::Array;
using orvel::scene::ModifierHandle;
using orvel::scene::ModifierStack;
using orvel::scene::Offset;
using orvel::testing::direction;
using orvel::testing::near;
using orvel::testing::point;

// Handles are tied to their modifier type, so a handle for one type neither converts nor
// constructs into a handle for another.
static_assert(!std::is_convertible_v<ModifierHandle<Offset>, ModifierHandle<Array>>);
static_assert(!std::is_constructible_v<ModifierHandle<Array>, ModifierHandle<Offset>>);
// A handle also cannot be built from raw integers or turned back into one.
static_assert(!std::is_constructible_v<ModifierHandle<Offset>, std::uint64_t>);
static_assert(!std::is_constructible_v<ModifierHandle<Offset>, std::uint64_t, std::uint32_t>);
static_assert(!std::is_convertible_v<ModifierHandle<Offset>, std::uint64_t>);

Transform moved(float x, float y, float z) {
    Transform t;
    t.translation = {x, y, z};
    return t;
}

Transform turned(Quat rotation) {
    Transform t;
    t.rotation = rotation;
    return t;
}

// Evaluates the stack, then copies the instances out, checking on the way that instance_count
// agrees with the span's size.
std::vector<Mat4> evaluated(ModifierStack& stack) {
    stack.evaluate();
    const auto instances = stack.instances();
    EXPECT_EQ(stack.instance_count(), instances.size());
    return {instances.begin(), instances.end()};
}

// Where each instance puts the origin, which is all most tests compare.
std::vector<Vec3> origins(ModifierStack& stack) {
    std::vector<Vec3> points;
    for (const Mat4& m : evaluated(stack)) points.push_back(point(m, {0, 0, 0}));
    return points;
}

::testing::AssertionResult same_points(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected) {
    // A size mismatch fails first. Otherwise the first point off by more than 1e-5 is reported
    // together with its index.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (auto result = near(actual[i], expected[i], 1e-5F); !result) return result << " at instance " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST(ModifierStack, EmptyStackHasOneSharedIdentityAndNeverNeedsEvaluating) {
    const ModifierStack a;
    const ModifierStack b;
    EXPECT_FALSE(a.dirty());
    EXPECT_EQ(a.instance_count(), 1U);
    ASSERT_EQ(a.instances().size(), 1U);
    EXPECT_EQ(a.instances()[0], identity_matrix);
    // Both empty stacks point at the same identity storage rather than each holding its own copy.
    EXPECT_EQ(a.instances().data(), b.instances().data());
}

TEST(ModifierStack, PushMarksDirtyAndEvaluationCleans) {
    ModifierStack stack;
    stack.push(Offset(moved(1, 0, 0)));
    EXPECT_TRUE(stack.dirty());
    stack.evaluate();
    EXPECT_FALSE(stack.dirty());
    EXPECT_TRUE(same_points(origins(stack), {{1, 0, 0}}));
}

TEST(ModifierStack, RowOfSevenInEitherPushOrder) {
    // An offset of -6 plus seven copies 2 apart gives -6 to 6. Translations commute, so push order
    // does not matter here.
    const std::vector<Vec3> row = {{-6, 0, 0}, {-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}};
    const struct {
        const char* name;
        std::function<void(ModifierStack&)> build;
    } cases[] = {
        {"offset then array",
         [](ModifierStack& s) {
             s.push(Offset(moved(-6, 0, 0)));
             s.push(Array(moved(2, 0, 0), 7));
         }},
        {"array then offset",
         [](ModifierStack& s) {
             s.push(Array(moved(2, 0, 0), 7));
             s.push(Offset(moved(-6, 0, 0)));
         }},
    };
    for (const auto& c : cases) {
        ModifierStack stack;
        c.build(stack);
        EXPECT_TRUE(same_points(origins(stack), row)) << c.name;
    }
}

// A later modifier acts outside an earlier one: offsetting first and then
// turning copies makes a square; turning copies first and then offsetting
// only turns four instances that all sit at (1, 0, 0).
TEST(ModifierStack, OrderMattersWithARotatingStep) {
    // A 90-degree turn about Z per copy, four copies.
    const Array quarter_turns(turned(quat_about({0, 0, 1}, 90.0F)), 4);
    ModifierStack offset_first;
    offset_first.push(Offset(moved(1, 0, 0)));
    offset_first.push(quarter_turns);
    ModifierStack array_first;
    array_first.push(quarter_turns);
    array_first.push(Offset(moved(1, 0, 0)));

    EXPECT_TRUE(same_points(origins(offset_first), {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}));
    EXPECT_TRUE(same_points(origins(array_first), {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
    const auto turned_instances = evaluated(array_first);
    // Instance 1 is turned a quarter, so local X points along Y.
    EXPECT_TRUE(near(direction(turned_instances[1], {1, 0, 0}), {0, 1, 0}));
}

// The demo's ring: stand each instance up (local Y onto Z), push it out to
// radius 1, then copy it around the Z axis.
TEST(ModifierStack, RingOfNAtRadiusOne) {
    for (const std::uint32_t n : {1U, 3U, 8U, 128U}) {
        ModifierStack stack;
        stack.push(Offset(turned(quat_xyzw(0.7071068F, 0, 0, 0.7071068F))));
        stack.push(Offset(moved(1, 0, 0)));
        // The step is normalised, because a Transform uses its quaternion as stored, and a
        // non-unit one would also stretch the instances.
        stack.push(Array(turned(glm::normalize(quat_about({0, 0, 1}, 360.0F / static_cast<float>(n)))), n));

        const auto instances = evaluated(stack);
        ASSERT_EQ(instances.size(), n);
        for (std::uint32_t k = 0; k < n; ++k) {
            // Copy k sits at angle 2 pi k / n; for example, n = 8 and k = 2 give pi / 2, the point
            // (0, 1, 0).
            const float angle = 2.0F * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
            EXPECT_TRUE(near(point(instances[k], {0, 0, 0}), {std::cos(angle), std::sin(angle), 0}, 1e-4F))
                << "n = " << n << ", k = " << k;
            // Local Y lands on Z for every copy, since turns about Z leave Z unchanged.
            EXPECT_TRUE(near(direction(instances[k], {0, 1, 0}), {0, 0, 1}, 1e-4F)) << "n = " << n << ", k = " << k;
        }
    }
}

TEST(ModifierStack, ArrayCopiesTheWholeInputCopyByCopy) {
    ModifierStack stack;
    stack.push(Array(moved(0, 1, 0), 2));
    stack.push(Array(moved(1, 0, 0), 3));
    // Two instances in y, then three copies of that pair in x, gives six instances. They are
    // ordered copy by copy, so each copy of the pair stays adjacent.
    EXPECT_TRUE(same_points(origins(stack), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}));
}

TEST(ModifierStack, ArrayCountsOfZeroAndOne) {
    const struct {
        const char* name;
        std::uint32_t count;
        std::vector<Vec3> expected;
    } cases[] = {
        {"count 1 reproduces its input", 1, {{0, 0, 0}, {0, 1, 0}}},
        {"count 0 empties the list", 0, {}},
    };
    for (const auto& c : cases) {
        ModifierStack stack;
        stack.push(Array(moved(0, 1, 0), 2));
        // A count of 1 keeps the two instances from the first array, while a count of 0 keeps
        // none.
        stack.push(Array(moved(5, 0, 0), c.count));
        EXPECT_TRUE(same_points(origins(stack), c.expected)) << c.name;
        // Later modifiers have nothing to work on after an empty list.
        stack.push(Offset(moved(1, 1, 1)));
        EXPECT_EQ(evaluated(stack).size(), c.expected.size()) << c.name;
    }
}

// Disabling any one slot gives what the stack without that slot gives.
TEST(ModifierStack, DisabledSlotIsSkipped) {
    const Offset lift(moved(0, 0, 2));
    const Array spread(moved(1, 0, 0), 3);
    const Offset turn(turned(quat_about({0, 0, 1}, 90.0F)));
    // Both stacks are rebuilt on each pass, so a disabled flag never carries over into the next
    // slot.
    for (std::size_t disabled = 0; disabled < 3; ++disabled) {
        ModifierStack with_disabled;
        const auto h0 = with_disabled.push(lift);
        const auto h1 = with_disabled.push(spread);
        const auto h2 = with_disabled.push(turn);
        ModifierStack without;
        if (disabled != 0) without.push(lift);
        if (disabled != 1) without.push(spread);
        if (disabled != 2) without.push(turn);
        if (disabled == 0) with_disabled.set_enabled(h0, false);
        if (disabled == 1) with_disabled.set_enabled(h1, false);
        if (disabled == 2) with_disabled.set_enabled(h2, false);
        EXPECT_TRUE(same_points(origins(with_disabled), origins(without))) << "slot " << disabled;
    }
}

TEST(ModifierStack, AllSlotsDisabledLeavesTheIdentity) {
    ModifierStack stack;
    const auto handle = stack.push(Array(moved(1, 0, 0), 4));
    stack.set_enabled(handle, false);
    const auto instances = evaluated(stack);
    ASSERT_EQ(instances.size(), 1U);
    // With nothing enabled, the result is the same single identity that an empty stack gives.
    EXPECT_EQ(instances[0], identity_matrix);
}

TEST(ModifierStack, GetMutReachesThePushedModifierTyped) {
    ModifierStack stack;
    const auto offset = stack.push(Offset(moved(1, 0, 0)));
    const auto array = stack.push(Array(moved(0, 1, 0), 2));
    stack.evaluate();

    Array& reached = stack.get_mut(array);
    // Reaching the modifier marks the stack dirty even before anything is written to it.
    EXPECT_TRUE(stack.dirty());
    EXPECT_EQ(reached.count, 2U);
    EXPECT_EQ(&stack.get_mut(array), &reached);
    reached.count = 3;
    stack.get_mut(offset).transform.translation = {-1, 0, 0};
    // Count 3 with an offset of -1 gives three points at y = 0, 1 and 2, all shifted to x = -1.
    EXPECT_TRUE(same_points(origins(stack), {{-1, 0, 0}, {-1, 1, 0}, {-1, 2, 0}}));
}

TEST(ModifierStack, ClearDropsEverySlotAndFallsBackToTheIdentity) {
    ModifierStack stack;
    stack.push(Array(moved(1, 0, 0), 5));
    stack.evaluate();
    // Five copies are evaluated before the clear.
    EXPECT_EQ(stack.evaluated_count(), 5U);
    stack.clear();
    EXPECT_TRUE(stack.dirty());
    // Clearing advances the generation, and one clear from a new stack gives 1.
    EXPECT_EQ(stack.generation(), 1U);
    // Even before evaluating again, the stack already reports the identity fallback.
    EXPECT_EQ(stack.instance_count(), 1U);
    EXPECT_EQ(stack.instances()[0], identity_matrix);
    stack.evaluate();
    EXPECT_EQ(stack.evaluated_count(), 1U);
}

TEST(ModifierStackDeathTest, GetMutRefusesHandlesItDidNotIssue) {
    ModifierStack cleared;
    // A new push fills a slot again after the clear, yet the handle from before the clear is still
    // refused.
    const auto before_clear = cleared.push(Offset());
    cleared.clear();
    cleared.push(Offset());
    ORVEL_EXPECT_FATAL((void)cleared.get_mut(before_clear), "modifier handle used after its stack was cleared");

    ModifierStack longer;
    longer.push(Offset());
    // This is the second slot of longer, while shorter has only one slot.
    const auto second = longer.push(Offset());
    ModifierStack shorter;
    shorter.push(Offset());
    ORVEL_EXPECT_FATAL((void)shorter.get_mut(second), "modifier handle used with a stack that didn't create it");

    ModifierStack holds_array;
    holds_array.push(Array());
    ModifierStack holds_offset;
    // The slot index is the same (0), but holds_array's slot contains an Array, not an Offset.
    const auto offset_at_0 = holds_offset.push(Offset());
    ORVEL_EXPECT_FATAL((void)holds_array.get_mut(offset_at_0),
                       "modifier handle used with a stack that didn't create it");
}

// The stack is marked dirty before the checks: the stop is passed on only if
// the stack is dirty by then.
TEST(ModifierStackDeathTest, FailingGetMutStillMarksTheStackDirty) {
    ModifierStack stack;
    stack.push(Array());
    stack.evaluate();
    ModifierStack other;
    const auto foreign = other.push(Offset());
    ORVEL_EXPECT_FATAL(
        {
            try {
                (void)stack.get_mut(foreign);
            } catch (const orvel::FatalStop&) {
                if (stack.dirty()) throw;
            }
        },
        "modifier handle used with a stack that didn't create it");
}

} // namespace
