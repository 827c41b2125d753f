#pragma once

#include "mesh/layout.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <type_traits>

namespace orvel::mesh {

// One interleaved vertex as the GPU reads it: the mesh buffer copies these
// records into its vertex store byte for byte, so the member order, the
// absence of padding and the offsets below are part of the vertex format.
template <typename Scalar>
struct BasicVertex {
    std::array<Scalar, 3> position{};
    std::array<Scalar, 3> normal{};
    std::array<Scalar, 2> texcoord{};
    std::array<Scalar, 4> color{};

    friend bool operator==(const BasicVertex&, const BasicVertex&) = default;

    // Only the float vertex has a layout: GL reads every input as GL_FLOAT.
    [[nodiscard]] static constexpr VertexLayout layout() noexcept
        requires std::same_as<Scalar, float>;
};

// The only vertex type the system uses.
using Vertex = BasicVertex<float>;

inline constexpr std::array<AttributeSlot, 4> vertex_attributes = {{
    {0, shader::AttribInput::Position},
    {12, shader::AttribInput::Normal},
    {24, shader::AttribInput::Texcoord0},
    {32, shader::AttribInput::Color},
}};

template <typename Scalar>
constexpr VertexLayout BasicVertex<Scalar>::layout() noexcept
    requires std::same_as<Scalar, float>
{
    return {sizeof(BasicVertex), vertex_attributes};
}

static_assert(std::is_standard_layout_v<Vertex> && std::is_trivially_copyable_v<Vertex>);
static_assert(sizeof(Vertex) == 48 && alignof(Vertex) == 4);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, texcoord) == 24);
static_assert(offsetof(Vertex, color) == 32);
static_assert(vertex_attributes[0].offset == offsetof(Vertex, position));
static_assert(vertex_attributes[1].offset == offsetof(Vertex, normal));
static_assert(vertex_attributes[2].offset == offsetof(Vertex, texcoord));
static_assert(vertex_attributes[3].offset == offsetof(Vertex, color));

} // namespace orvel::mesh
