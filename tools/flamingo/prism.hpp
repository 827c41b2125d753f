#pragma once

// Boxes and tubes are both prisms: a run of parallel-sided rings joined by
// side quads and closed by quads over the first and last ring.

#include "atlas_layout.hpp"
#include "part.hpp"
#include "vec.hpp"

#include <span>
#include <string>

namespace flamingo {

// One cross-section. The ring lies in the plane through `centre` square to
// `along`; `side_hint` picks the ring's side axis (it need not be square to
// `along`). The half sizes are the distances from the centre to the flat
// faces, so a box's faces and a tube's flats sit exactly there.
struct Ring {
    Vec3 centre;
    Vec3 along;
    Vec3 side_hint;
    double half_side;
    double half_up;
};

// `sides` is 4 (box) or 8 (tube); caps are split into 1 or 3 quads.
Part make_prism(std::string object_name, std::span<Ring const> rings, int sides, Skin skin);

struct HalfSize {
    double side;
    double up;
};

// A box, possibly tapered, from the centre of one end to the other.
Part make_box(std::string object_name, Vec3 from, Vec3 to, Vec3 side_hint, HalfSize at_from, HalfSize at_to, Skin skin);

} // namespace flamingo
