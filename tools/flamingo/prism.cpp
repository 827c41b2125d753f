/*
 * Builds a closed prism Part from a run of rings. Each ring becomes one corner position per side,
 * consecutive rings are joined by side quads, and both end rings get cap quads. Side quads take
 * texture coordinates from a grid over skin.sides, running around the ring and along the run; caps
 * project the ring shape flat onto skin.caps. Every quad's normal comes from its actual corners
 * through quad_normal.
 */
#include "prism.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace flamingo {

namespace {

// Newell's method: robust for the slightly twisted quads of a bent tube.
Vec3 quad_normal(std::array<Vec3, 4> const& p) {
    Vec3 n{};
    for (std::size_t i = 0; i < 4; ++i) {
        Vec3 const a = p[i];
        Vec3 const b = p[(i + 1) % 4];
        // Each edge adds its share of twice the projected area on the yz, zx and xy planes, so the
        // sum points along the face normal even when the four corners are not coplanar.
        n = n + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return normalize(n);
}

// Cap quads over the ring corners, counter-clockwise seen along `along`.
std::vector<std::array<std::size_t, 4>> cap_quads(int sides) {
    if (sides == 4) {
        return {{0, 1, 2, 3}};
    }
    // With eight corners, quads 0-1-2-3 and 4-5-6-7 cover the two ends and 0-3-4-7 covers the
    // middle strip.
    return {{0, 1, 2, 3}, {0, 3, 4, 7}, {4, 5, 6, 7}};
}

} // namespace

Part make_prism(std::string object_name, std::span<Ring const> rings, int sides, Skin skin) {
    if ((sides != 4 && sides != 8) || rings.size() < 2) {
        throw std::invalid_argument("prism needs 4 or 8 sides and at least two rings");
    }
    auto const n = static_cast<std::size_t>(sides);
    double const step = 2.0 * std::numbers::pi / sides;
    // Corners sit between the flats, so the flats face the ring's axes.
    double const flat = std::cos(step / 2.0);

    std::vector<Vec2> ring_shape; // corner k on a unit-apothem ring
    for (std::size_t k = 0; k < n; ++k) {
        double const angle = step / 2.0 + step * static_cast<double>(k);
        // Dividing by cos(step / 2) puts each flat at distance 1 from the centre; for an octagon
        // the corner at 22.5° lands at u = 1, and for a square each corner sits at 1/cos 45° ≈
        // 1.414.
        ring_shape.push_back({std::cos(angle) / flat, std::sin(angle) / flat});
    }

    Part part{std::move(object_name), {}, {}};
    for (Ring const& ring : rings) {
        Vec3 const along = normalize(ring.along);
        // Removing the component of side_hint along the axis keeps side square to along; side_hint
        // must not be parallel to along.
        Vec3 const side = normalize(ring.side_hint - along * dot(ring.side_hint, along));
        Vec3 const up = cross(along, side); // side x up = along: CCW seen along `along`
        for (Vec2 const c : ring_shape) {
            part.positions.push_back(ring.centre + side * (c.u * ring.half_side) + up * (c.v * ring.half_up));
        }
    }

    auto add_quad = [&](std::array<std::size_t, 4> corners, std::array<Vec2, 4> uv) {
        std::array<Vec3, 4> p{};
        for (std::size_t i = 0; i < 4; ++i) {
            p[i] = part.positions[corners[i]];
        }
        part.quads.push_back({corners, uv, quad_normal(p)});
    };

    double const segments = static_cast<double>(rings.size() - 1);
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t const k1 = (k + 1) % n;
            double const s0 = static_cast<double>(k) / sides;
            double const s1 = static_cast<double>(k + 1) / sides;
            double const t0 = static_cast<double>(i) / segments;
            double const t1 = static_cast<double>(i + 1) / segments;
            // Corner k of ring i has index i * n + k. k1 wraps the last corner back to 0 to close
            // the tube, while s1 reaches 1 instead of wrapping, so the closing quad gets the
            // right-hand edge of the region.
            add_quad({i * n + k, i * n + k1, (i + 1) * n + k1, (i + 1) * n + k},
                     {region_uv(skin.sides, s0, t0), region_uv(skin.sides, s1, t0), region_uv(skin.sides, s1, t1),
                      region_uv(skin.sides, s0, t1)});
        }
    }

    // Caps are projected flat onto their region; the first cap faces
    // backwards, so its corners run the other way round.
    auto cap_uv = [&](std::size_t k) {
        // Ring corners reach at most ±1 on each axis, so this maps every cap onto the 0 to 1 range
        // of the caps region.
        return region_uv(skin.caps, 0.5 + 0.5 * ring_shape[k].u, 0.5 - 0.5 * ring_shape[k].v);
    };
    std::size_t const last = (rings.size() - 1) * n;
    for (auto const& q : cap_quads(sides)) {
        add_quad({q[3], q[2], q[1], q[0]}, {cap_uv(q[3]), cap_uv(q[2]), cap_uv(q[1]), cap_uv(q[0])});
    }
    for (auto const& q : cap_quads(sides)) {
        add_quad({last + q[0], last + q[1], last + q[2], last + q[3]},
                 {cap_uv(q[0]), cap_uv(q[1]), cap_uv(q[2]), cap_uv(q[3])});
    }
    return part;
}

Part make_box(std::string object_name, Vec3 from, Vec3 to, Vec3 side_hint, HalfSize at_from, HalfSize at_to,
              Skin skin) {
    // Both rings share one along, so the end faces are parallel and any taper comes only from the
    // differing half sizes.
    Vec3 const along = to - from;
    std::array<Ring, 2> const rings{Ring{from, along, side_hint, at_from.side, at_from.up},
                                    Ring{to, along, side_hint, at_to.side, at_to.up}};
    return make_prism(std::move(object_name), rings, 4, skin);
}

} // namespace flamingo
