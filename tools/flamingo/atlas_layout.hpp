#pragma once

// Where each part's paint lives in the texture atlas. The model builder and
// the painter both read this table, so a face can only ever be mapped onto
// texels that the painter fills.

#include "vec.hpp"

namespace flamingo {

inline constexpr int atlas_size = 128;

// Inclusive texel bounds; rows are counted from the image's top row.
struct Region {
    int left;
    int top;
    int right;
    int bottom;
};

// Texture coordinate of a point inside a region: s runs left to right and t
// top to bottom, both 0..1 between the centres of the region's border
// texels. Staying on texel centres keeps bilinear and mip sampling from
// pulling in a neighbour's colour or a transparent texel.
inline Vec2 region_uv(Region r, double s, double t) {
    double const column = r.left + 0.5 + s * (r.right - r.left);
    double const row = r.top + 0.5 + t * (r.bottom - r.top);
    return {column / atlas_size, 1.0 - row / atlas_size};
}

// Each part has a region wrapped around its sides and one for its end caps.
struct Skin {
    Region sides;
    Region caps;
};

namespace atlas {

inline constexpr Region body_sides{0, 0, 47, 35};
inline constexpr Region neck_sides{48, 0, 79, 35};
inline constexpr Region wing_sides{0, 36, 39, 59};
inline constexpr Region head_sides{40, 36, 71, 47};
inline constexpr Region body_caps{72, 36, 83, 47};
inline constexpr Region beak_base_sides{40, 48, 55, 55};
inline constexpr Region beak_tip_sides{56, 48, 71, 55};
inline constexpr Region neck_caps{72, 48, 79, 55};
inline constexpr Region head_caps{40, 56, 47, 63};
inline constexpr Region beak_base_caps{48, 56, 51, 59};
inline constexpr Region beak_tip_caps{52, 56, 55, 59};
inline constexpr Region wing_caps{56, 56, 63, 63};
inline constexpr Region tail_caps{64, 56, 71, 63};
inline constexpr Region upper_leg_sides{0, 60, 7, 103};
inline constexpr Region lower_leg_sides{8, 60, 15, 103};
inline constexpr Region foot_sides{16, 60, 31, 67};
inline constexpr Region tail_sides{16, 68, 31, 79};
inline constexpr Region leg_caps{16, 80, 19, 83};
inline constexpr Region foot_caps{20, 80, 23, 83};

} // namespace atlas

} // namespace flamingo
