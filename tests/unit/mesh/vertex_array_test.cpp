/*
 * Checks the vertex and instance layouts, the exact GL calls VertexArrayObjectBuilder issues for
 * several configurations, and how VertexArrayObject deletes and hands over its name, all against
 * the calls and names FakeGl records.
 */
#include "mesh/instance_matrix.hpp"
#include "mesh/vertex.hpp"
#include "mesh/vertex_array.hpp"
#include "support/fake_gl.hpp"
#include "vertex_array_calls.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::mesh::AttributeSlot;
using orvel::mesh::VertexArrayObject;
using orvel::mesh::VertexArrayObjectBuilder;
using orvel::opengl::BufferObject;
using orvel::opengl::BufferTarget;
using orvel::shader::AttribInput;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The 48 bytes are the twelve floats of a vertex and the 64 bytes the sixteen floats of a 4×4
// model matrix; in both layouts float_count equals the stride divided by four.
TEST(VertexLayout, FloatVertexFeedsTheFourPerVertexInputs) {
    const auto layout = orvel::mesh::Vertex::layout();
    EXPECT_EQ(layout.stride, 48U);
    EXPECT_THAT(layout.attributes,
                ElementsAre(AttributeSlot{0, AttribInput::Position}, AttributeSlot{12, AttribInput::Normal},
                            AttributeSlot{24, AttribInput::Texcoord0}, AttributeSlot{32, AttribInput::Color}));
    EXPECT_EQ(orvel::mesh::float_count(layout), 12U);

    EXPECT_EQ(orvel::mesh::instance_layout.stride, 64U);
    EXPECT_THAT(orvel::mesh::instance_layout.attributes, ElementsAre(AttributeSlot{0, AttribInput::ModelMatrix}));
    EXPECT_EQ(orvel::mesh::float_count(orvel::mesh::instance_layout), 16U);
}

// The mesh buffer's configuration: one interleaved vertex buffer, the index
// buffer, and the model matrix per instance. Names: vertex buffer 1, index
// buffer 2, vertex array 3.
TEST(VertexArrayObjectBuilder, MeshBufferConfigurationIssuesTheExactCallList) {
    FakeGl fake;
    const BufferObject vertices(BufferTarget::Array);
    const BufferObject indices(BufferTarget::ElementArray);
    const auto layout = orvel::mesh::Vertex::layout();
    VertexArrayObjectBuilder builder;
    // One binding of the vertex buffer with all four per-vertex slots and the 48-byte stride.
    builder.bindings.push_back({vertices, {layout.attributes.begin(), layout.attributes.end()}, 48});
    builder.element_buffer = &indices;
    // Listing the model matrix as an instance attribute makes build describe it through binding 15
    // with a divisor, as the expected calls show.
    builder.instance_attributes.emplace({AttributeSlot{0, AttribInput::ModelMatrix}});
    // Drops the GenBuffers calls of the two buffers, so only the calls made by build are compared.
    fake.calls.clear();

    // build consumes the builder and returns the new vertex array's name.
    const auto name = std::move(builder).build();

    EXPECT_EQ(name, 3U);
    EXPECT_THAT(fake.calls, ElementsAreArray(orvel::testing::mesh_vertex_array_calls(1, 2, 3)));
    // Taking ownership of the name makes sure it is deleted when the test ends.
    const VertexArrayObject owner(name, 0);
}

// Optional parts left out, several bindings, and a matrix read per vertex:
// every location of an input gets its own pointer, one location size apart.
TEST(VertexArrayObjectBuilder, OptionalPartsAndSeveralBindings) {
    // Colours sit at offset 4 of a 20-byte record, at location 3, and matrices fill a 64-byte
    // record. The matrix binding is not listed as per-instance here, so each of its locations 4 to
    // 7 gets a classic pointer, 16 bytes apart. An instance list, even an empty one, only adds the
    // divisor for binding 15. In both cases the names are colours 1, matrices 2, indices 3 and
    // vertex array 4, because the index buffer is created even when it is left out.
    const struct {
        const char* name;
        bool element_buffer;
        bool instance_list;
        std::vector<std::string> expected_after_bind;
    } cases[] = {
        {"no index buffer and no instance list",
         false,
         false,
         {"BindBuffer(34962, 1)", "VertexAttribPointer(3, 4, 5126, 0, 20, 4)", "EnableVertexAttribArray(3)",
          "BindBuffer(34962, 2)", "VertexAttribPointer(4, 4, 5126, 0, 64, 0)", "EnableVertexAttribArray(4)",
          "VertexAttribPointer(5, 4, 5126, 0, 64, 16)", "EnableVertexAttribArray(5)",
          "VertexAttribPointer(6, 4, 5126, 0, 64, 32)", "EnableVertexAttribArray(6)",
          "VertexAttribPointer(7, 4, 5126, 0, 64, 48)", "EnableVertexAttribArray(7)", "BindVertexArray(0)"}},
        {"an empty instance list still sets the divisor",
         true,
         true,
         {"BindBuffer(34963, 3)", "BindBuffer(34962, 1)", "VertexAttribPointer(3, 4, 5126, 0, 20, 4)",
          "EnableVertexAttribArray(3)", "BindBuffer(34962, 2)", "VertexAttribPointer(4, 4, 5126, 0, 64, 0)",
          "EnableVertexAttribArray(4)", "VertexAttribPointer(5, 4, 5126, 0, 64, 16)", "EnableVertexAttribArray(5)",
          "VertexAttribPointer(6, 4, 5126, 0, 64, 32)", "EnableVertexAttribArray(6)",
          "VertexAttribPointer(7, 4, 5126, 0, 64, 48)", "EnableVertexAttribArray(7)", "VertexBindingDivisor(15, 1)",
          "BindVertexArray(0)"}},
    };
    for (const auto& c : cases) {
        FakeGl fake;
        const BufferObject colours(BufferTarget::Array);
        const BufferObject matrices(BufferTarget::Array);
        const BufferObject indices(BufferTarget::ElementArray);
        VertexArrayObjectBuilder builder;
        builder.bindings.push_back({colours, {AttributeSlot{4, AttribInput::Color}}, 20});
        builder.bindings.push_back({matrices, {AttributeSlot{0, AttribInput::ModelMatrix}}, 64});
        if (c.element_buffer) builder.element_buffer = &indices;
        if (c.instance_list) builder.instance_attributes.emplace();
        fake.calls.clear();

        const VertexArrayObject owner(std::move(builder).build(), 0);

        // Every build starts by generating and binding the array; only the calls after that differ
        // by case.
        std::vector<std::string> expected = {"GenVertexArrays(1, ptr)", "BindVertexArray(4)"};
        expected.insert(expected.end(), c.expected_after_bind.begin(), c.expected_after_bind.end());
        EXPECT_THAT(fake.calls, ElementsAreArray(expected)) << c.name;
    }
}

TEST(VertexArrayObject, DeletesItsNameOnceAndMovesOwnership) {
    FakeGl fake;
    {
        // The names 5 and 9 are given directly rather than generated, so ownership can be followed
        // with fixed numbers.
        VertexArrayObject first(5, 0);
        VertexArrayObject second(std::move(first));
        EXPECT_EQ(first.id(), 0U); // NOLINT(bugprone-use-after-move): moved-from owns nothing
        EXPECT_EQ(second.id(), 5U);
        VertexArrayObject third(9, 0);
        // Move assignment deletes 9, the name the target held, before it takes 5.
        third = std::move(second);
        EXPECT_THAT(fake.deleted_vertex_arrays, ElementsAre(9U));
        EXPECT_EQ(third.id(), 5U);
    }
    // At the end of the scope only third owns a name; the moved-from first and second delete
    // nothing, so exactly two deletions happen.
    EXPECT_THAT(fake.deleted_vertex_arrays, ElementsAre(9U, 5U));
    EXPECT_THAT(fake.calls, ElementsAre("DeleteVertexArrays(1, ptr)", "DeleteVertexArrays(1, ptr)"));
}

} // namespace
