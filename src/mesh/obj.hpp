#pragma once

#include "mesh/mesh.hpp"
#include "mesh/obj_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

// The subset of Wavefront OBJ text that Mesh::from_obj reads:
//
// - Lines end at "\n" (a "\r" before it goes with it); the last line needs
//   none. Everything from "#" on is a comment. Tokens are separated by any
//   Unicode White_Space character. The first token is the keyword.
// - "v x y z [r g b]": a position, optionally coloured (alpha 1). Numbers are
//   read until the first token that is not one or until six are read; three
//   or six make a position, anything else is InvalidVector.
// - "vt u [v]": a texture coordinate, v 0 when missing, stored unflipped.
// - "vn x y z": a normal, stored as written.
// - "f c0 c1 c2 ...": a polygon of at least three corners, split into the fan
//   (c0, c1, c2), (c0, c2, c3), ... A corner is p, p/t, p//n or p/t/n; an
//   index counts from 1, or from the end when negative (-1 is the last
//   element defined so far).
// - Every other keyword is skipped.
//
// Each distinct (position, texture coordinate, normal) triple becomes one
// vertex, in order of first use; a missing normal or texture coordinate
// reads as zeros, a missing colour as opaque white. Elements no face uses do
// not reach the mesh. The first error ends the read.
namespace orvel::mesh {

// A face corner resolved to zero-based indices into the elements defined so
// far. A corner without a texture coordinate and one with a texture
// coordinate never share a vertex, even when they name the same position.
struct CornerKey {
    std::uint64_t position = 0;
    std::optional<std::uint64_t> texcoord;
    std::optional<std::uint64_t> normal;

    friend bool operator==(const CornerKey&, const CornerKey&) = default;
};

// Resolves one corner token against the numbers of positions, texture
// coordinates and normals defined on earlier lines.
[[nodiscard]] std::expected<CornerKey, ObjErrorKind> parse_corner(std::string_view token, std::size_t positions,
                                                                  std::size_t texcoords, std::size_t normals);

} // namespace orvel::mesh
