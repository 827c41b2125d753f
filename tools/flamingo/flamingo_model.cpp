#include "flamingo_model.hpp"

#include "atlas_layout.hpp"
#include "prism.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace flamingo {

namespace {

constexpr Vec3 x_axis{1.0, 0.0, 0.0};

// Object names carry no meaning for the demo's reader; by the asset's
// layout the two tubes are "body" objects and the twelve boxes "mesh".
constexpr char const* tube_name = "body";
constexpr char const* box_name = "mesh";

Part body() {
    // Egg-shaped: full at the chest, tapering towards the tail, which sits
    // a little higher than the breast.
    struct Station {
        double z, y, half_width, half_height;
    };
    constexpr std::array<Station, 7> stations{{
        {-0.76, -0.03, 0.12, 0.12},
        {-0.64, -0.03, 0.27, 0.28},
        {-0.38, -0.01, 0.35, 0.36},
        {-0.06, 0.01, 0.36, 0.36},
        {0.28, 0.05, 0.32, 0.30},
        {0.60, 0.10, 0.22, 0.19},
        {0.86, 0.15, 0.09, 0.08},
    }};
    std::vector<Ring> rings;
    for (Station const& s : stations) {
        rings.push_back({{0.0, s.y, s.z}, {0.0, 0.0, 1.0}, x_axis, s.half_width, s.half_height});
    }
    return make_prism(tube_name, rings, 8, {atlas::body_sides, atlas::body_caps});
}

Part neck() {
    // The S: out of the breast and forward, back over the chest, then
    // forward again into the head. The curve lies in the x = 0 plane.
    constexpr std::array<Vec3, 7> spine{{
        {0.0, 0.10, -0.56},
        {0.0, 0.30, -0.80},
        {0.0, 0.56, -0.90},
        {0.0, 0.80, -0.82},
        {0.0, 1.02, -0.76},
        {0.0, 1.19, -0.86},
        {0.0, 1.25, -1.06},
    }};
    constexpr std::array<double, 7> radius{0.11, 0.085, 0.075, 0.07, 0.068, 0.065, 0.065};
    std::vector<Ring> rings;
    for (std::size_t i = 0; i < spine.size(); ++i) {
        Vec3 const before = spine[i == 0 ? 0 : i - 1];
        Vec3 const after = spine[i + 1 == spine.size() ? i : i + 1];
        rings.push_back({spine[i], after - before, x_axis, radius[i], radius[i]});
    }
    return make_prism(tube_name, rings, 8, {atlas::neck_sides, atlas::neck_caps});
}

} // namespace

std::vector<Part> build_flamingo() {
    std::vector<Part> parts;
    parts.push_back(body());
    parts.push_back(neck());

    // Head and beak. The head's side hint is -x so that its "up" is +y;
    // the painter relies on that to put the eye on the upper half.
    Vec3 const minus_x{-1.0, 0.0, 0.0};
    parts.push_back(make_box(box_name, {0.0, 1.25, -1.02}, {0.0, 1.24, -1.38}, minus_x, {0.08, 0.12}, {0.068, 0.095},
                             {atlas::head_sides, atlas::head_caps}));
    parts.push_back(make_box(box_name, {0.0, 1.22, -1.34}, {0.0, 1.16, -1.61}, minus_x, {0.048, 0.062}, {0.038, 0.046},
                             {atlas::beak_base_sides, atlas::beak_base_caps}));
    parts.push_back(make_box(box_name, {0.0, 1.18, -1.58}, {0.0, 0.94, -1.91}, minus_x, {0.038, 0.046}, {0.012, 0.014},
                             {atlas::beak_tip_sides, atlas::beak_tip_caps}));

    // Wings folded along the upper flanks, leaning in with the body's
    // shoulder and flaring a little towards the tail.
    for (double const side : {1.0, -1.0}) {
        parts.push_back(make_box(box_name, {0.34 * side, 0.10, -0.46}, {0.415 * side, 0.16, 0.88},
                                 {-0.3 * side, 1.0, 0.0}, {0.21, 0.035}, {0.09, 0.05},
                                 {atlas::wing_sides, atlas::wing_caps}));
    }

    parts.push_back(make_box(box_name, {0.0, 0.12, 0.76}, {0.0, 0.22, 1.15}, x_axis, {0.12, 0.06}, {0.07, 0.025},
                             {atlas::tail_sides, atlas::tail_caps}));

    // Legs: the right one straight under the body, the left one lifted
    // with its joint bent backwards, the way a walking flamingo holds it.
    Skin const upper_leg{atlas::upper_leg_sides, atlas::leg_caps};
    Skin const lower_leg{atlas::lower_leg_sides, atlas::leg_caps};
    Skin const foot{atlas::foot_sides, atlas::foot_caps};

    Vec3 const right_hip{-0.12, -0.18, 0.10};
    Vec3 const right_knee{-0.12, -1.08, 0.08};
    Vec3 const right_ankle{-0.12, -1.96, 0.06};
    parts.push_back(make_box(box_name, right_hip, right_knee, x_axis, {0.032, 0.032}, {0.024, 0.024}, upper_leg));
    parts.push_back(make_box(box_name, right_knee, right_ankle, x_axis, {0.024, 0.024}, {0.02, 0.02}, lower_leg));
    parts.push_back(
        make_box(box_name, {-0.12, -1.97, 0.10}, {-0.12, -1.97, -0.18}, x_axis, {0.03, 0.03}, {0.075, 0.03}, foot));

    Vec3 const left_hip{0.12, -0.18, 0.10};
    Vec3 const left_knee{0.12, -1.02, -0.10};
    Vec3 const left_ankle{0.12, -1.46, 0.42};
    parts.push_back(make_box(box_name, left_hip, left_knee, x_axis, {0.032, 0.032}, {0.024, 0.024}, upper_leg));
    parts.push_back(make_box(box_name, left_knee, left_ankle, x_axis, {0.024, 0.024}, {0.02, 0.02}, lower_leg));
    parts.push_back(
        make_box(box_name, {0.12, -1.44, 0.40}, {0.12, -1.64, 0.60}, x_axis, {0.03, 0.03}, {0.06, 0.022}, foot));
    return parts;
}

} // namespace flamingo
