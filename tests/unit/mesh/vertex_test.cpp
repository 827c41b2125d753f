#include "mesh/vertex.hpp"

#include "mesh/instance_matrix.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using orvel::mesh::AttributeSlot;
using orvel::mesh::InstanceMatrix;
using orvel::mesh::Vertex;
using orvel::mesh::VertexLayout;
using orvel::shader::AttribInput;

// The floats an input reads from a record: as many as its locations times
// the components of its column type, from where the layout places it. Empty
// when that runs past the end of the record.
template <typename Record>
std::vector<float> read_input(const Record& record, const AttributeSlot& slot) {
    const std::uint32_t count =
        orvel::shader::location_count(slot.input) * orvel::mesh::location_components(slot.input);
    if (slot.offset + 4 * std::size_t{count} > sizeof(Record)) return {};
    std::vector<float> floats(count);
    std::memcpy(floats.data(), reinterpret_cast<const unsigned char*>(&record) + slot.offset, 4 * std::size_t{count});
    return floats;
}

// The inputs of a layout follow each other without gaps and fill its stride.
void expect_inputs_tile_the_record(const VertexLayout& layout) {
    std::uint32_t next = 0;
    for (const AttributeSlot& slot : layout.attributes) {
        EXPECT_EQ(slot.offset, next) << text_name(slot.input);
        next += orvel::mesh::location_bytes(slot.input) * orvel::shader::location_count(slot.input);
    }
    EXPECT_EQ(next, layout.stride);
    EXPECT_EQ(4 * orvel::mesh::float_count(layout), layout.stride);
}

// What GL is told about the vertex and what the mesh buffer copies must
// agree: each input, read as the layout and its column type say, yields
// exactly its own member.
TEST(Vertex, EachInputOfTheLayoutReadsItsOwnMember) {
    const Vertex vertex{{1, 2, 3}, {4, 5, 6}, {7, 8}, {9, 10, 11, 12}};
    const auto member = [&](AttribInput input) -> std::vector<float> {
        switch (input) {
        case AttribInput::Position: return {vertex.position.begin(), vertex.position.end()};
        case AttribInput::Normal: return {vertex.normal.begin(), vertex.normal.end()};
        case AttribInput::Texcoord0: return {vertex.texcoord.begin(), vertex.texcoord.end()};
        case AttribInput::Color: return {vertex.color.begin(), vertex.color.end()};
        case AttribInput::ModelMatrix: break;
        }
        return {};
    };
    const VertexLayout layout = Vertex::layout();
    EXPECT_EQ(layout.stride, sizeof(Vertex));
    ASSERT_EQ(layout.attributes.size(), 4U);
    for (const AttributeSlot& slot : layout.attributes) {
        EXPECT_EQ(read_input(vertex, slot), member(slot.input)) << text_name(slot.input);
    }
    expect_inputs_tile_the_record(layout);
}

TEST(Vertex, DefaultIsAllZero) {
    const Vertex vertex;
    std::array<float, 12> floats{};
    std::memcpy(floats.data(), &vertex, sizeof vertex);
    EXPECT_EQ(floats, (std::array<float, 12>{}));
}

// The model matrix input reads the instance record's columns in order, so
// the shader sees the matrix the scene computed.
TEST(InstanceMatrix, TheModelMatrixInputReadsTheColumnsInOrder) {
    InstanceMatrix matrix(0.0F);
    std::vector<float> columns;
    for (int i = 0; i < 16; ++i) {
        matrix[i / 4][i % 4] = static_cast<float>(i + 1);
        columns.push_back(static_cast<float>(i + 1));
    }
    const VertexLayout& layout = orvel::mesh::instance_layout;
    EXPECT_EQ(layout.stride, sizeof(InstanceMatrix));
    ASSERT_EQ(layout.attributes.size(), 1U);
    EXPECT_EQ(layout.attributes[0].input, AttribInput::ModelMatrix);
    EXPECT_EQ(read_input(matrix, layout.attributes[0]), columns);
    expect_inputs_tile_the_record(layout);
}

} // namespace
