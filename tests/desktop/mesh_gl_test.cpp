#include "mesh/instance.hpp"
#include "mesh/mesh_buffer.hpp"
#include "shader/shader.hpp"
#include "support/gl_context.hpp"
#include "support/offscreen.hpp"
#include "support/test_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using orvel::mesh::InstanceBuffer;
using orvel::mesh::InstanceMatrix;
using orvel::mesh::Mesh;
using orvel::mesh::MeshBuffer;
using orvel::mesh::MeshEntry;
using orvel::mesh::Vertex;
using orvel::shader::LinkedProgram;
using orvel::shader::ShaderSource;
using orvel::shader::ShaderStage;
using orvel::testing::drain_gl_errors;
using orvel::testing::OffscreenTarget;
using ::testing::IsEmpty;

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};

// Each vertex carries its colour; each instance is placed by its model matrix.
constexpr const char* vertex_source = R"(#version 460 core
in vec3 a_Position;
in vec4 a_Color;
in mat4 a_ModelMatrix;
out vec4 v_Color;
void main() {
    v_Color = a_Color;
    gl_Position = a_ModelMatrix * vec4(a_Position, 1.0);
}
)";
constexpr const char* fragment_source = R"(#version 460 core
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
)";

// A square of half-size 0.2 around the origin in one colour. The padding
// vertices in front make the square's indices differ from its vertex
// numbers in the buffer, so a missing base vertex would draw the wrong ones.
Mesh square(std::array<float, 4> colour, int padding) {
    Mesh mesh;
    for (int i = 0; i < padding; ++i) mesh.vertices.push_back({{9, 9, 0}, {}, {}, {1, 1, 1, 1}});
    const auto first = static_cast<std::uint16_t>(padding);
    for (const auto& corner :
         {std::array{-0.2F, -0.2F}, std::array{0.2F, -0.2F}, std::array{0.2F, 0.2F}, std::array{-0.2F, 0.2F}}) {
        mesh.vertices.push_back({{corner[0], corner[1], 0}, {0, 0, 1}, {0, 0}, colour});
    }
    mesh.indices = {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                    first, static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 3)};
    return mesh;
}

InstanceMatrix at(float x, float y) {
    InstanceMatrix matrix(1.0F);
    matrix[3] = {x, y, 0, 1};
    return matrix;
}

class MeshGl : public orvel::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        auto linked = ShaderSource()
                          .attach(ShaderStage::Vertex, vertex_source)
                          .attach(ShaderStage::Fragment, fragment_source)
                          .link();
        ASSERT_TRUE(linked.has_value()) << describe(linked.error());
        program.emplace(std::move(*linked));
        target.emplace(64, 64);
    }
    void TearDown() override {
        target.reset();
        program.reset();
        GlTest::TearDown();
    }

    void draw(const MeshEntry& entry, const InstanceBuffer& instances, std::uint32_t first, std::uint32_t count) const {
        orvel::gl().UseProgram(program->program().id());
        entry.draw_instanced(instances, first, count);
        orvel::gl().BindVertexArray(0);
    }

    std::optional<LinkedProgram> program;
    std::optional<OffscreenTarget> target;
};

// Pixel centres of the four quadrants' squares in the 64 x 64 target.
constexpr int left = 16, right = 48, bottom = 16, top = 48, middle = 32;

TEST_F(MeshGl, TwoAppendedMeshesDrawSideBySideAndTheFirstSurvivesTheSecondAppend) {
    MeshBuffer meshes = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create();
    const std::array placements{at(-0.5F, 0), at(0.5F, 0)};
    instances.write(0, placements);

    const Mesh first_mesh = square({1, 0, 0, 1}, 2);
    const MeshEntry first = meshes.buffer_mesh(first_mesh);
    target->bind_and_clear();
    draw(first, instances, 0, 1);
    EXPECT_EQ(target->pixel(left, middle), red);

    const Mesh second_mesh = square({0, 1, 0, 1}, 3);
    const MeshEntry second = meshes.buffer_mesh(second_mesh);
    EXPECT_EQ(second.base_vertex, 6U);
    EXPECT_EQ(second.index_offset, 12U);

    target->bind_and_clear();
    draw(first, instances, 0, 1);
    draw(second, instances, 1, 1);
    EXPECT_EQ(target->pixel(left, middle), red) << "the first mesh after the second append";
    EXPECT_EQ(target->pixel(right, middle), green);
    EXPECT_EQ(target->pixel(middle, middle), black);
    EXPECT_EQ(target->pixel(left, top), black);

    // Both stores hold the meshes back to back, indices as the meshes gave them.
    std::vector<Vertex> vertices(13);
    meshes.vertex_buffer().bind();
    orvel::testing::test_gl().GetBufferSubData(GL_ARRAY_BUFFER, 0, 13 * 48, vertices.data());
    std::vector<Vertex> expected = first_mesh.vertices;
    expected.insert(expected.end(), second_mesh.vertices.begin(), second_mesh.vertices.end());
    EXPECT_EQ(vertices, expected);
    std::vector<std::uint16_t> indices(12);
    orvel::gl().BindVertexArray(meshes.vertex_array()->id());
    orvel::testing::test_gl().GetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 24, indices.data());
    orvel::gl().BindVertexArray(0);
    std::vector<std::uint16_t> expected_indices = first_mesh.indices;
    expected_indices.insert(expected_indices.end(), second_mesh.indices.begin(), second_mesh.indices.end());
    EXPECT_EQ(indices, expected_indices);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(MeshGl, FirstInstanceKReadsMatricesFromK) {
    MeshBuffer meshes = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create();
    const MeshEntry entry = meshes.buffer_mesh(square({0, 0, 1, 1}, 0));
    const std::array placements{at(-0.5F, 0.5F), at(0.5F, 0.5F), at(-0.5F, -0.5F), at(0.5F, -0.5F)};
    instances.write(0, placements);

    target->bind_and_clear();
    draw(entry, instances, 2, 2);

    EXPECT_EQ(target->pixel(left, bottom), blue);
    EXPECT_EQ(target->pixel(right, bottom), blue);
    EXPECT_EQ(target->pixel(left, top), black);
    EXPECT_EQ(target->pixel(right, top), black);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// Growth of the instance store keeps the records it held: a write past the
// capacity moves the old ones along, and a later draw still finds them.
TEST_F(MeshGl, InstanceRecordsSurviveGrowth) {
    MeshBuffer meshes = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create();
    const MeshEntry entry = meshes.buffer_mesh(square({1, 0, 0, 1}, 1));
    const std::array early{at(-0.5F, 0.5F)};
    instances.write(0, early);
    const std::array late{at(0.5F, -0.5F), at(-0.5F, -0.5F)};
    instances.write(1, late);
    EXPECT_EQ(instances.capacity(), 4U);

    target->bind_and_clear();
    draw(entry, instances, 0, 3);

    EXPECT_EQ(target->pixel(left, top), red);
    EXPECT_EQ(target->pixel(right, bottom), red);
    EXPECT_EQ(target->pixel(left, bottom), red);
    EXPECT_EQ(target->pixel(right, top), black);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// A draw leaves its vertex array bound, and the index buffer's binding is
// state of the bound vertex array: an append to one mesh buffer right after a
// draw from another must not hand the other its indices. Read through the
// first buffer's indices, the second's square would fall on its padding
// vertices and draw nothing.
TEST_F(MeshGl, AnAppendToOneMeshBufferLeavesAnotherDrawingItsOwnIndices) {
    MeshBuffer first = MeshBuffer::create();
    MeshBuffer second = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create();
    const std::array placements{at(-0.5F, 0), at(0.5F, 0)};
    instances.write(0, placements);
    const MeshEntry green_square = second.buffer_mesh(square({0, 1, 0, 1}, 3));

    target->bind_and_clear();
    orvel::gl().UseProgram(program->program().id());
    green_square.draw_instanced(instances, 0, 1);
    const MeshEntry red_square = first.buffer_mesh(square({1, 0, 0, 1}, 0));

    target->bind_and_clear();
    draw(green_square, instances, 0, 1);
    draw(red_square, instances, 1, 1);
    EXPECT_EQ(target->pixel(left, middle), green);
    EXPECT_EQ(target->pixel(right, middle), red);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// Empty meshes and empty draws are legal and leave no mark, also when the
// buffer has no store yet (GL refuses to map an empty store).
TEST_F(MeshGl, EmptyMeshesAndZeroInstancesDrawNothing) {
    MeshBuffer meshes = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create();
    const std::array placements{at(0, 0)};
    instances.write(0, placements);

    const MeshEntry empty_first = meshes.buffer_mesh(Mesh{});
    const MeshEntry entry = meshes.buffer_mesh(square({1, 0, 0, 1}, 0));
    const MeshEntry empty_after = meshes.buffer_mesh(Mesh{});
    EXPECT_EQ(empty_first.index_count, 0U);
    EXPECT_EQ(entry.base_vertex, 0U);
    EXPECT_EQ(empty_after.base_vertex, 4U);
    EXPECT_EQ(empty_after.index_offset, 12U);

    target->bind_and_clear();
    draw(empty_first, instances, 0, 1);
    draw(empty_after, instances, 0, 1);
    draw(entry, instances, 0, 0);
    for (const Rgba& pixel : target->pixels()) ASSERT_EQ(pixel, black);

    draw(entry, instances, 0, 1);
    EXPECT_EQ(target->pixel(middle, middle), red) << "the mesh between the empty ones";
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

} // namespace
