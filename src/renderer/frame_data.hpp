#pragma once

#include "math/math.hpp"

#include <cstddef>
#include <type_traits>

namespace orvel::renderer {

// The per-frame uniform block "FrameData", in its std140 layout: every
// member a whole number of 16-byte vec4 slots, so the record's bytes are the
// block's bytes and are uploaded as they are.
struct FrameData {
    math::Mat4 u_View;
    math::Mat4 u_Projection;
    math::Mat4 u_ViewProjection;
    math::Vec4 u_CameraPosition; // w = 1
    math::Vec4 u_SunDirection;   // w = 0
    math::Vec4 u_Time;           // music seconds, frame delta, beat; w = 0
};

static_assert(std::is_standard_layout_v<FrameData> && std::is_trivially_copyable_v<FrameData>);
static_assert(sizeof(FrameData) == 240);
static_assert(offsetof(FrameData, u_View) == 0);
static_assert(offsetof(FrameData, u_Projection) == 64);
static_assert(offsetof(FrameData, u_ViewProjection) == 128);
static_assert(offsetof(FrameData, u_CameraPosition) == 192);
static_assert(offsetof(FrameData, u_SunDirection) == 208);
static_assert(offsetof(FrameData, u_Time) == 224);

} // namespace orvel::renderer
