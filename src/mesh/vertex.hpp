#pragma once

#include <array>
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
};

// The only vertex type the system uses.
using Vertex = BasicVertex<float>;

static_assert(std::is_standard_layout_v<Vertex> && std::is_trivially_copyable_v<Vertex>);
static_assert(sizeof(Vertex) == 48 && alignof(Vertex) == 4);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, texcoord) == 24);
static_assert(offsetof(Vertex, color) == 32);

} // namespace orvel::mesh
