#pragma once

// A part of the model as the OBJ writer needs it: its own positions and
// flat-shaded quads that carry one normal and four texture coordinates each.

#include "vec.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace flamingo {

struct Quad {
    std::array<std::size_t, 4> corners; // indices into Part::positions, CCW from outside
    std::array<Vec2, 4> texcoords;
    Vec3 normal;
};

struct Part {
    std::string object_name;
    std::vector<Vec3> positions;
    std::vector<Quad> quads;
};

} // namespace flamingo
