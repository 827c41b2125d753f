/*
 * Exercises Renderable, which pairs a mesh entry with a material, using the fixture's shared
 * program, material and vertex array under the fake GL. The tests cover equality by object
 * identity and index range, reference sharing on copy, releasing the material, program and vertex
 * array when the last holder goes, a Node holding one, and the fatal stops for null or moved-from
 * parts. Several tests read shared_ptr use counts, so each count names exactly who still holds the
 * object, and the fake's deleted list shows when a GL name is really freed.
 */
#include "renderer/renderable.hpp"
#include "renderer/renderer.hpp"
#include "scene/scene.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

using orvel::mesh::MeshEntry;
using orvel::mesh::VertexArrayObject;
using orvel::renderer::Renderable;
using orvel::scene::Node;
using orvel::scene::Scene;
using orvel::shader::LinkedProgram;
using orvel::shader::Material;
using orvel::shader::Program;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Renderables are built from what the mesh buffer and the rendering set-up
// hand out: a shared vertex array inside a mesh entry and a shared material.
class RenderableTest : public ::testing::Test {
protected:
    FakeGl fake;
    // Program(1) adopts name 1 without a GL creation call.
    std::shared_ptr<const LinkedProgram> program =
        std::make_shared<const LinkedProgram>(LinkedProgram::create(Program(1)));
    std::shared_ptr<const Material> material = std::make_shared<const Material>(program);
    std::shared_ptr<const VertexArrayObject> vertex_array = std::make_shared<const VertexArrayObject>(7, 2160);
    // After the vertex array come the base vertex, the index offset and the index count, as the
    // equality cases below name them.
    MeshEntry entry{vertex_array, 0, 0, 1080};
};

// Equality compares the vertex array and material by pointer and every range field by value; a
// material with the same program still counts as different.
TEST_F(RenderableTest, EqualOnlyWhenBothObjectsAndTheRangeAreTheSame) {
    const Renderable base(entry, material);
    const auto same_program_material = std::make_shared<const Material>(program);
    const auto other_vertex_array = std::make_shared<const VertexArrayObject>(8, 2160);
    const struct {
        const char* name;
        Renderable other;
        bool equal;
    } cases[] = {
        {"a copy", base, true},
        {"made again from the same entry and material", Renderable(entry, material), true},
        {"another material with the same program", Renderable(entry, same_program_material), false},
        {"another vertex array", Renderable({other_vertex_array, 0, 0, 1080}, material), false},
        {"another base vertex", Renderable({vertex_array, 1, 0, 1080}, material), false},
        {"another index offset", Renderable({vertex_array, 0, 2, 1080}, material), false},
        {"another index count", Renderable({vertex_array, 0, 0, 1077}, material), false},
    };
    for (const auto& c : cases) {
        // Both operand orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(base == c.other, c.equal) << c.name;
        EXPECT_EQ(c.other == base, c.equal) << c.name;
    }
}

TEST_F(RenderableTest, CopiesShareTheVertexArrayAndTheMaterial) {
    const Renderable original(entry, material);
    const Renderable copy = original;
    EXPECT_EQ(copy.material().get(), material.get());
    EXPECT_EQ(copy.mesh().vertex_array.get(), vertex_array.get());
    // This fixture's entry and pointer, the original and the copy.
    EXPECT_EQ(vertex_array.use_count(), 4);
    // The fixture's pointer, the original and the copy; the entry holds no material.
    EXPECT_EQ(material.use_count(), 3);
}

TEST_F(RenderableTest, DroppingEveryHolderDestroysTheMaterialAndDeletesTheVertexArray) {
    const std::weak_ptr<const Material> watched = material;
    const std::weak_ptr<const LinkedProgram> watched_program = program;
    // The entry and the material are moved in, and the two resets below drop the fixture's
    // pointers, so the two renderables become the only holders.
    std::optional<Renderable> original(std::in_place, std::move(entry), std::move(material));
    std::optional<Renderable> copy = original;
    vertex_array.reset();
    program.reset();

    // The copy still holds everything, so nothing may be destroyed or deleted yet.
    original.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_THAT(fake.deleted_vertex_arrays, IsEmpty());
    // The last holder goes: the material is destroyed, the program only it held goes with it, and
    // vertex array 7 is deleted.
    copy.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(watched_program.expired()) << "the program went with its last material";
    EXPECT_THAT(fake.deleted_vertex_arrays, ElementsAre(7U));
}

TEST_F(RenderableTest, NodeCarriesARenderableOnlyWhenGivenOne) {
    const Node plain("plain");
    EXPECT_FALSE(plain.renderable().has_value());

    const Renderable first(entry, material);
    const auto other_material = std::make_shared<const Material>(program);
    // The second with_renderable replaces the first rather than adding to it.
    const Node node = Node("drawn").with_renderable(first).with_renderable(Renderable(entry, other_material));
    ASSERT_TRUE(node.renderable().has_value());
    EXPECT_EQ(*node.renderable(), Renderable(entry, other_material));
    EXPECT_EQ(node.name(), "drawn");
    // The replaced renderable was released: only `first` still holds the material.
    EXPECT_EQ(material.use_count(), 2);
    // other_material itself and the node's renderable; the temporary used in the comparison has
    // already been destroyed.
    EXPECT_EQ(other_material.use_count(), 2);
}

TEST_F(RenderableTest, IsRefusedWithoutAMaterialOrAVertexArray) {
    // Each missing part is refused at construction, before any use.
    ORVEL_EXPECT_FATAL(Renderable(entry, nullptr), "a renderable needs a material");
    ORVEL_EXPECT_FATAL(Renderable(MeshEntry{nullptr, 0, 0, 1080}, material),
                       "a renderable needs a mesh entry with a vertex array");
}

// A move leaves a renderable or a material without its references: each use
// of one stops with a fixed message at the call, never a null dereference.
TEST_F(RenderableTest, MovedFromRenderablesAndMaterialsStopWhereTheyAreUsed) {
    // Draws whatever the node holds, as the demo's frame does.
    const auto draw = [](orvel::scene::Node node) {
        // A full scene update and render, so the check is reached through the frame's own draw
        // path.
        Scene scene(orvel::renderer::Camera(orvel::renderer::Perspective{1.0F, 0.1F, 100.0F}, 1.0F));
        (void)scene.spawn(std::move(node));
        scene.update();
        orvel::renderer::Renderer renderer = orvel::renderer::Renderer::create();
        renderer.render(scene, 0.0F, 0.0F, 0.0F);
    };
    // Returns the moved-from renderable itself; returning it keeps it in the moved-from state.
    const auto moved_from_renderable = [this] {
        Renderable renderable(entry, material);
        const Renderable taken = std::move(renderable);
        return renderable; // NOLINT(bugprone-use-after-move): the moved-from state is the point
    };
    // `kept` still points at the material, now moved from.
    const auto moved_from_material = [this] {
        auto kept = std::make_shared<Material>(program);
        Material taken = std::move(*kept);
        return kept;
    };
    const struct {
        const char* name;
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {"reading a renderable's mesh", [&] { (void)moved_from_renderable().mesh(); },
         "renderable used after it was moved from"},
        {"reading a renderable's material", [&] { (void)moved_from_renderable().material(); },
         "renderable used after it was moved from"},
        {"handing a renderable to a node", [&] { (void)Node("n").with_renderable(moved_from_renderable()); },
         "renderable used after it was moved from"},
        {"drawing a renderable that reached a node inside a moved node",
         [&] {
             Node node = Node("n").with_renderable(Renderable(entry, material));
             const Node taken = std::move(node);
             // Moving the node takes its renderable with it, so drawing what is left must reach a
             // moved-from renderable.
             draw(std::move(node)); // NOLINT(bugprone-use-after-move)
         },
         "renderable used after it was moved from"},
        {"making a renderable with a material", [&] { (void)Renderable(entry, moved_from_material()); },
         "material used after it was moved from"},
        {"drawing with a material moved from after the renderable was made",
         [&] {
             auto shared = std::make_shared<Material>(program);
             Node node = Node("n").with_renderable(Renderable(entry, shared));
             // The renderable was built while the material was whole, so only the draw itself can
             // catch the later move.
             const Material taken = std::move(*shared);
             draw(std::move(node));
         },
         "material used after it was moved from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORVEL_EXPECT_FATAL(c.misuse(), c.message);
    }
}

// A removed node and each node of its subtree release their renderable's
// references at once, before the slot is reused.
TEST_F(RenderableTest, RemovingANodeReleasesItsRenderable) {
    Scene scene(orvel::renderer::Camera(orvel::renderer::Perspective{1.0F, 0.1F, 100.0F}, 1.0F));
    const Renderable renderable(entry, material);
    const auto parent = scene.spawn(Node("parent").with_renderable(renderable));
    const auto child = scene.spawn(Node("child").with_renderable(renderable));
    const auto other = scene.spawn(Node("other").with_renderable(renderable));
    // Attaching makes the child part of the parent's subtree, so removing the parent removes it
    // too.
    scene.attach(child, parent);
    // The fixture, `renderable`, and the renderable copied into each of the three nodes.
    EXPECT_EQ(material.use_count(), 5);

    // Removing the parent drops two nodes' references at once, the parent's and the attached
    // child's.
    EXPECT_TRUE(scene.remove(parent));
    EXPECT_EQ(material.use_count(), 3) << "the fixture, `renderable` and the other node";
    // The untouched node still holds an equal renderable.
    EXPECT_EQ(scene.node(other).renderable(), renderable);
    (void)child;
}

} // namespace
