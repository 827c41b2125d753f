#pragma once

#include "mesh/obj_error.hpp"
#include "mesh/vertex.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace orvel::mesh {

// A mesh in CPU memory: a triangle list whose 16-bit indices count from the
// mesh's own first vertex, so it can be appended anywhere in a shared buffer.
template <typename V>
struct BasicMesh {
    std::vector<V> vertices;
    std::vector<std::uint16_t> indices;

    // Reads the subset of Wavefront OBJ text described in mesh/obj.hpp.
    [[nodiscard]] static std::expected<BasicMesh, ObjError> from_obj(std::string_view text)
        requires std::same_as<V, Vertex>;

    friend bool operator==(const BasicMesh&, const BasicMesh&) = default;
};

// The mesh of the float vertex, the only one the reader produces (obj.cpp
// holds the definition of from_obj).
using Mesh = BasicMesh<Vertex>;

} // namespace orvel::mesh
