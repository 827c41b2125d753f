/*
 * Drives Renderer against a FakeGl that records each GL call as a string, and checks the buffers
 * created, what a frame uploads and draws, and the order of deletion. Most tests spawn nodes into
 * a Scene, call frame() to update and render with that frame's log cleared, and then filter the
 * log by prefix through matching(). Call text is compared exactly as recorded, so each expectation
 * fixes both the argument values and the order of the calls. The fixture's renderer gets buffer
 * names 1 (frame block) and 2 (instances), because next_name is reset to 1 after the materials are
 * built.
 */
#include "renderer/renderer.hpp"

#include "renderer/camera.hpp"
#include "scene/array.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"
#include "support/matrix_assert.hpp"
#include "support/span_log.hpp"
#include "support/test_scene.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvel::math::Mat4;
using orvel::math::Vec4;
using orvel::mesh::MeshEntry;
using orvel::mesh::VertexArrayObject;
using orvel::renderer::FrameData;
using orvel::renderer::Renderable;
using orvel::renderer::Renderer;
using orvel::renderer::Transform;
using orvel::scene::Array;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Scene;
using orvel::shader::LinkedProgram;
using orvel::shader::Material;
using orvel::shader::Program;
using orvel::testing::FakeGl;
using orvel::testing::make_scene;
using orvel::texture::MappableTexture;
using orvel::texture::Texture;
using orvel::texture::TextureTarget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Minimal MappableTexture for the materials. It always reports 2D and holds a Texture whose second
// value is 50 + serial, so serial 1 shows up in the log as BindTextureUnit(0, 51).
class StubTexture final : public MappableTexture {
public:
    explicit StubTexture(std::uint64_t serial) : texture_{serial, static_cast<unsigned>(50 + serial)} {}
    TextureTarget target() const noexcept override { return TextureTarget::Texture2D; }
    const Texture& texture() const noexcept override { return texture_; }

private:
    Texture texture_;
};

// Keeps the recorded calls that start with prefix, in their original order, so tests can compare a
// short filtered list instead of the whole log.
std::vector<std::string> matching(const std::vector<std::string>& calls, std::string_view prefix) {
    std::vector<std::string> kept;
    std::ranges::copy_if(calls, std::back_inserter(kept), [&](const std::string& c) { return c.starts_with(prefix); });
    return kept;
}

// Translation-only transform with z at 0. The tests compare instance records against
// at(x).matrix() for root nodes spawned with it.
Transform at(float x, float y = 0.0F) {
    Transform t;
    t.translation = {x, y, 0.0F};
    return t;
}

// Reads the record-th matrix from a copy of uploaded bytes, with records packed sizeof(Mat4)
// apart. The 128-byte upload of two records shows each record is 64 bytes.
Mat4 read_record(const std::vector<std::byte>& bytes, std::size_t record) {
    Mat4 m(0.0F);
    std::memcpy(&m, bytes.data() + record * sizeof(Mat4), sizeof(Mat4));
    return m;
}

// A fake context with eight texture units, one vertex array (name 7) and
// materials whose programs have a 2D sampler "u_Albedo" on unit 0.
class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        // Eight units answer the unit-count query that create ends with. The uniform list is set
        // before the materials are built, because each one expects set_texture("u_Albedo") to
        // succeed.
        fake.integers[orvel::opengl::gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}};
        material_a = make_material(31, 1);
        material_b = make_material(32, 2);
        // Reset after building the materials so that numbering restarts for the renderer's own
        // buffers.
        fake.next_name = 1;
        renderer.emplace(Renderer::create()); // uniform buffer 1, instance buffer 2
    }

    std::shared_ptr<const Material> make_material(unsigned program, std::uint64_t texture_serial) {
        auto linked = std::make_shared<const LinkedProgram>(LinkedProgram::create(Program(program)));
        auto material = std::make_shared<Material>(linked);
        EXPECT_TRUE(material->set_texture("u_Albedo", std::make_shared<StubTexture>(texture_serial)).has_value());
        return material;
    }

    // Every renderable here draws 36 indices from vertex array 7, and only base_vertex and the
    // material vary. The draw call shows base_vertex as its sixth argument, for example 50 in the
    // modifier test.
    Renderable drawn_with(const std::shared_ptr<const Material>& material, std::uint64_t base_vertex = 0) {
        return Renderable(MeshEntry{vertex_array, base_vertex, 0, 36}, material);
    }

    // Spawns a root node at (x, 0, 0) that carries renderable, and returns its id.
    NodeId spawn_at(float x, const Renderable& renderable) {
        Node node("node");
        node.transform_mut() = at(x);
        return scene.spawn(std::move(node).with_renderable(renderable));
    }

    // Update, then render one frame with only that frame's calls recorded.
    void frame(float time = 1.5F, float delta = 0.25F, float beat = 2.0F) {
        // Clearing after update keeps any calls made by update out of the log and out of
        // buffer_sub_data. As a result, index 0 of buffer_sub_data is this frame's first upload.
        scene.update();
        fake.calls.clear();
        fake.buffer_sub_data.clear();
        renderer->render(scene, time, delta, beat);
    }

    // Create bound buffer 2, the instance buffer, to target 34962, so this lists instance uploads
    // only; the frame block goes to 35345.
    std::vector<std::string> uploads() const { return matching(fake.calls, "BufferSubData(34962"); }
    std::vector<std::string> draws() const { return matching(fake.calls, "DrawElements"); }

    FakeGl fake;
    std::shared_ptr<const VertexArrayObject> vertex_array = std::make_shared<const VertexArrayObject>(7);
    std::shared_ptr<const Material> material_a;
    std::shared_ptr<const Material> material_b;
    Scene scene = make_scene();
    std::optional<Renderer> renderer;
};

TEST_F(RendererTest, CreatesTheBlockThenTheInstanceBufferThenReadsTheUnitCount) {
    // The calls made by create are read from other, the fake constructed just before it, where
    // buffer names start at 1 as the expected list shows.
    FakeGl other;
    const Renderer fresh = Renderer::create();
    // The block comes first: buffer 1 gets 240 bytes, which is sizeof(FrameData) as the block test
    // checks, and is bound at base 0. Buffer 2 then starts at 0 bytes, and the unit count is read
    // last.
    EXPECT_THAT(other.calls,
                ElementsAre("GenBuffers(1, ptr)", "BindBuffer(35345, 1)", "BufferData(35345, 240, null, 35048)",
                            "BindBufferBase(35345, 0, 1)", "GenBuffers(1, ptr)", "BindBuffer(34962, 2)",
                            "BufferData(34962, 0, null, 35048)", "GetIntegerv(35661, ptr)"));
    // Nothing has been rendered yet, so there is no draw list version and the uploaded tick is
    // zero.
    EXPECT_FALSE(fresh.draw_list_version().has_value());
    EXPECT_EQ(fresh.uploaded_tick(), 0U);
}

TEST_F(RendererTest, FirstFrameRebuildsUploadsEverythingAndDrawsOneBatch) {
    const Renderable renderable = drawn_with(material_a);
    spawn_at(1, renderable);
    spawn_at(2, renderable);
    frame();

    // The whole 240-byte block is rewritten every frame. The instance upload is two 64-byte
    // records, 128 bytes from offset 0, and capacity grows to exactly two.
    EXPECT_THAT(matching(fake.calls, "BufferSubData(35345"), ElementsAre("BufferSubData(35345, 0, 240, ptr)"));
    EXPECT_THAT(uploads(), ElementsAre("BufferSubData(34962, 0, 128, ptr)"));
    EXPECT_EQ(renderer->instance_buffer().capacity(), 2U);
    // From the program switch on: program, texture, draw, unbind.
    const auto first_use = std::ranges::find(fake.calls, "UseProgram(31)");
    ASSERT_NE(first_use, fake.calls.end());
    // Instance buffer 2 is attached to vertex array 7 with a 64-byte stride before the array is
    // bound. The draw then passes 36 indices, 2 instances, base vertex 0 and base instance 0.
    EXPECT_THAT(std::vector<std::string>(first_use, fake.calls.end()),
                ElementsAre("UseProgram(31)", "BindTextureUnit(0, 51)", "VertexArrayVertexBuffer(7, 15, 2, 0, 64)",
                            "BindVertexArray(7)",
                            "DrawElementsInstancedBaseVertexBaseInstance(4, 36, 5123, 0, 2, 0, 0)",
                            "BindVertexArray(0)"));

    // One material and one mesh give a single batch holding both instances. The renderer keeps the
    // scene's structure version and tick that it drew from.
    ASSERT_EQ(renderer->batches().size(), 1U);
    EXPECT_EQ(renderer->batches()[0].instance_count, 2U);
    EXPECT_EQ(renderer->draw_list_version(), scene.structure_version());
    EXPECT_EQ(renderer->uploaded_tick(), scene.tick());
    EXPECT_TRUE(renderer->last_frame().rebuilt);
    // Index 0 holds the block and index 1 the instance records, in spawn order.
    ASSERT_EQ(fake.buffer_sub_data.size(), 2U);
    EXPECT_TRUE(orvel::testing::near(read_record(fake.buffer_sub_data[1], 0), at(1).matrix()));
    EXPECT_TRUE(orvel::testing::near(read_record(fake.buffer_sub_data[1], 1), at(2).matrix()));
}

TEST_F(RendererTest, FrameDataCarriesTheCameraTheSunAndTheTime) {
    scene.camera().transform.translation = {1, 2, 3};
    frame(7.5F, 0.125F, 12.0F);
    ASSERT_EQ(fake.buffer_sub_data.size(), 1U) << "no instances, so only the block";
    ASSERT_EQ(fake.buffer_sub_data[0].size(), sizeof(FrameData));
    // The block is copied out byte for byte, so FrameData's layout must match what the renderer
    // wrote.
    FrameData block{};
    std::memcpy(&block, fake.buffer_sub_data[0].data(), sizeof block);
    const auto& camera = scene.camera();
    EXPECT_EQ(block.u_View, camera.view);
    EXPECT_EQ(block.u_Projection, camera.projection_matrix);
    EXPECT_EQ(block.u_ViewProjection, camera.view_projection);
    // The camera position is a point with w = 1, while the sun direction has w = 0.
    EXPECT_EQ(block.u_CameraPosition, Vec4(1, 2, 3, 1));
    EXPECT_EQ(block.u_SunDirection, Vec4(0, 0, 1, 0));
    // Time, delta and beat are packed into one vector, with w left at 0.
    EXPECT_EQ(block.u_Time, Vec4(7.5F, 0.125F, 12.0F, 0));
}

TEST_F(RendererTest, IdleFrameSendsOnlyTheBlockAndRepeatsTheDraws) {
    const Renderable renderable = drawn_with(material_a);
    spawn_at(1, renderable);
    spawn_at(2, renderable);
    frame();
    const auto first_draws = draws();
    // Saved to show that the tick still advances on a frame that uploads no instances.
    const auto tick_before = renderer->uploaded_tick();

    frame();
    EXPECT_THAT(uploads(), IsEmpty());
    // The one remaining upload is the frame block.
    EXPECT_EQ(fake.buffer_sub_data.size(), 1U);
    EXPECT_EQ(draws(), first_draws);
    EXPECT_FALSE(renderer->last_frame().rebuilt);
    EXPECT_GT(renderer->uploaded_tick(), tick_before);
    // The mapper remembers unit 0: the texture is not bound again.
    EXPECT_THAT(matching(fake.calls, "BindTextureUnit"), IsEmpty());
    // The program is still bound once per frame, even though the texture is not.
    EXPECT_THAT(matching(fake.calls, "UseProgram"), ElementsAre("UseProgram(31)"));
}

// Five nodes in one batch, records 0..4 in slot order; which ones move
// decides the one range that is sent.
TEST_F(RendererTest, ChangedNodesAreSentAsOneCoveringRange) {
    // Records are 64 bytes apart. Case {2} sends bytes 128 to 192, and {1, 2} sends 128 bytes from
    // offset 64. Case {0, 4} sends all five records, 320 bytes, although the middle three did not
    // move.
    const struct {
        const char* name;
        std::vector<std::size_t> moved;
        std::vector<std::string> expected;
    } cases[] = {
        {"one node", {2}, {"BufferSubData(34962, 128, 64, ptr)"}},
        {"the first and the fifth", {0, 4}, {"BufferSubData(34962, 0, 320, ptr)"}},
        {"two neighbours", {1, 2}, {"BufferSubData(34962, 64, 128, ptr)"}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        // Each case gets its own scene and renderer, so the first frame uploads all five records
        // and only the second frame's upload is checked.
        Scene fresh(orvel::renderer::Camera(orvel::renderer::Perspective{1.0F, 0.1F, 100.0F}, 1.0F));
        scene = std::move(fresh);
        renderer.emplace(Renderer::create());
        const Renderable renderable = drawn_with(material_a);
        std::vector<NodeId> nodes;
        for (int i = 0; i < 5; ++i) nodes.push_back(spawn_at(static_cast<float>(i), renderable));
        frame();

        // Setting y = 9 changes the world matrix of just these nodes.
        for (const std::size_t i : c.moved) scene.node_mut(nodes[i]).transform_mut().translation.y = 9.0F;
        frame();
        EXPECT_THAT(uploads(), ::testing::ElementsAreArray(c.expected)) << c.name;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Records that were not sent must still equal their node's world matrix.
            EXPECT_TRUE(orvel::testing::near(renderer->instance_data()[i], scene.node(nodes[i]).world()))
                << c.name << ": record " << i;
        }
        if (!c.moved.empty()) {
            // The sent range starts at moved.front(), so the last moved node is record back minus
            // front within it, for example 4 for {0, 4}.
            const Mat4 sent = read_record(fake.buffer_sub_data.back(), c.moved.back() - c.moved.front());
            EXPECT_TRUE(orvel::testing::near(sent, scene.node(nodes[c.moved.back()]).world())) << c.name;
        }
    }
}

TEST_F(RendererTest, WithoutBatchesNoProgramIsBoundButTheVertexArrayIsStillReleased) {
    // A node without a renderable gives nothing to draw.
    scene.spawn(Node("not drawn"));
    frame();
    EXPECT_THAT(matching(fake.calls, "UseProgram"), IsEmpty());
    EXPECT_THAT(draws(), IsEmpty());
    // Vertex array 0 is still bound as the frame's last call.
    EXPECT_EQ(fake.calls.back(), "BindVertexArray(0)");
    EXPECT_THAT(renderer->draw_list(), IsEmpty());
    // Recorded anyway, so the next frame does not rebuild again.
    EXPECT_EQ(renderer->draw_list_version(), scene.structure_version());
    frame();
    EXPECT_FALSE(renderer->last_frame().rebuilt);
}

TEST_F(RendererTest, BatchesSortByMaterialThenMeshAndShareProgramSwitches) {
    // Spawned interleaved: B, A (mesh at 0), A (mesh at 100), B, A (mesh at 0).
    const bool a_first = material_a.get() < material_b.get();
    const auto& first = a_first ? material_a : material_b;
    const auto& second = a_first ? material_b : material_a;
    spawn_at(0, drawn_with(second));
    spawn_at(1, drawn_with(first, 0));
    spawn_at(2, drawn_with(first, 100));
    spawn_at(3, drawn_with(second));
    spawn_at(4, drawn_with(first, 0));
    frame();

    const auto batches = renderer->batches();
    ASSERT_EQ(batches.size(), 3U);
    // First's two mesh-0 instances come from spawns 1 and 4, yet they become records 0 and 1. The
    // mesh at 100 follows, then second's two instances.
    EXPECT_EQ(batches[0].renderable, drawn_with(first, 0));
    EXPECT_EQ(batches[1].renderable, drawn_with(first, 100));
    EXPECT_EQ(batches[2].renderable, drawn_with(second));
    EXPECT_EQ(batches[0].first_instance, 0U);
    EXPECT_EQ(batches[0].instance_count, 2U);
    EXPECT_EQ(batches[1].first_instance, 2U);
    EXPECT_EQ(batches[1].instance_count, 1U);
    EXPECT_EQ(batches[2].first_instance, 3U);
    EXPECT_EQ(batches[2].instance_count, 2U);

    // Two batches of one material: one program switch and one texture bind.
    const std::string first_program = "UseProgram(" + std::to_string(first->program()->program().id()) + ")";
    const std::string second_program = "UseProgram(" + std::to_string(second->program()->program().id()) + ")";
    EXPECT_THAT(matching(fake.calls, "UseProgram"), ElementsAre(first_program, second_program));
    EXPECT_EQ(matching(fake.calls, "BindTextureUnit").size(), 2U);
    EXPECT_EQ(draws().size(), 3U);
    // The two program switches are also counted in the frame statistics.
    EXPECT_EQ(renderer->last_frame().programs_bound, 2U);
}

TEST_F(RendererTest, ModifierInstancesFollowTheWorldMatrixAndMayBeNone) {
    const Renderable renderable = drawn_with(material_a);
    const NodeId row = spawn_at(5, renderable);
    // Array step of two units in x, seven copies.
    const Array step(at(2), 7);
    const auto handle = scene.node_mut(row).modifiers().push(step);
    const NodeId empty = spawn_at(0, drawn_with(material_a, 50));
    // A count of 0 leaves this node with no instances.
    scene.node_mut(empty).modifiers().push(Array(Transform{}, 0));
    frame();

    const auto items = renderer->draw_list();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].node, row);
    EXPECT_EQ(items[0].instance_count, 7U);
    EXPECT_EQ(items[1].node, empty);
    // Its first instance is 7, right after the row's seven records, even though it has none of its
    // own.
    EXPECT_EQ(items[1].first_instance, 7U);
    EXPECT_EQ(items[1].instance_count, 0U);
    ASSERT_EQ(renderer->instance_data().size(), 7U);
    Mat4 expected = scene.node(row).world();
    // Record k is the world matrix times the step applied k times, so k = 0 is the node itself.
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_TRUE(orvel::testing::near(renderer->instance_data()[k], expected)) << "record " << k;
        expected = expected * step.step.matrix();
    }
    ASSERT_EQ(renderer->batches().size(), 2U);
    EXPECT_EQ(renderer->batches()[1].instance_count, 0U);
    // The empty batch still issues a draw, with 0 instances, base vertex 50 and base instance 7.
    EXPECT_THAT(draws(), ElementsAre("DrawElementsInstancedBaseVertexBaseInstance(4, 36, 5123, 0, 7, 0, 0)",
                                     "DrawElementsInstancedBaseVertexBaseInstance(4, 36, 5123, 0, 0, 50, 7)"));

    // A changed step, same count: exactly the row's seven records are sent.
    scene.node_mut(row).modifiers().get_mut(handle).step = at(3);
    frame();
    EXPECT_FALSE(renderer->last_frame().rebuilt);
    // Seven 64-byte records make 448 bytes, sent from offset 0.
    EXPECT_THAT(uploads(), ElementsAre("BufferSubData(34962, 0, 448, ptr)"));
    // Record 6 is the world matrix times at(3) applied six times, which is a shift of 18 in x.
    EXPECT_TRUE(orvel::testing::near(renderer->instance_data()[6], scene.node(row).world() * at(18).matrix()));
}

TEST_F(RendererTest, ARemovedNodeDisappearsInTheSameFrame) {
    const Renderable renderable = drawn_with(material_a);
    const NodeId gone = spawn_at(1, renderable);
    spawn_at(2, renderable);
    frame();
    // remove reports success, and the structure change forces the next frame to rebuild.
    ASSERT_TRUE(scene.remove(gone));
    frame();
    EXPECT_TRUE(renderer->last_frame().rebuilt);
    EXPECT_THAT(draws(), ElementsAre("DrawElementsInstancedBaseVertexBaseInstance(4, 36, 5123, 0, 1, 0, 0)"));
    ASSERT_EQ(renderer->instance_data().size(), 1U);
    // The surviving node at x = 2 moves down to record 0.
    EXPECT_TRUE(orvel::testing::near(renderer->instance_data()[0], at(2).matrix()));
}

TEST_F(RendererTest, RendersInsideItsSpans) {
    spawn_at(1, drawn_with(material_a));
    std::vector<std::string> log;
    {
        // SpanLog collects span entries into log while it lives. update and render are called
        // directly so that both frames fall inside its lifetime.
        const orvel::testing::SpanLog spans(log);
        scene.update();
        renderer->render(scene, 0, 0, 0);
        // Moving the only node changes a transform but not the structure, so the second render
        // uploads instead of rebuilding.
        scene.node_mut(scene.order()[0]).transform_mut().translation.x = 3;
        scene.update();
        renderer->render(scene, 0, 0, 0);
    }
    const auto renderer_spans = matching(log, "enter orvel::renderer");
    EXPECT_THAT(renderer_spans,
                ElementsAre("enter orvel::renderer render", "enter orvel::renderer rebuild_draw_list",
                            "enter orvel::renderer render", "enter orvel::renderer upload_changed_instances"));
}

TEST_F(RendererTest, DestructionDeletesTheBlockThenTheInstanceBuffer) {
    spawn_at(1, drawn_with(material_a));
    frame();
    // Cleared so that only the destructor's deletions are recorded.
    fake.deleted_buffers.clear();
    const auto instance_name = renderer->instance_buffer().buffer().id();
    const auto block_name = renderer->frame_data().buffer().id();
    // Resetting the optional runs the renderer's destructor while fake is still alive.
    renderer.reset();
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(block_name, instance_name));
}

} // namespace
