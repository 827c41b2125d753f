#pragma once

#include "math/math.hpp"
#include "mesh/layout.hpp"

#include <array>
#include <cstddef>
#include <type_traits>

namespace orvel::mesh {

// The per-instance record is the scene's own matrix type, so the world and
// instance matrices the scene computes go to the GPU as they are, without a
// conversion copy per frame. Column-major: column k sits at bytes 16k to
// 16k + 15 and feeds attribute location 4 + k.
using InstanceMatrix = math::Mat4;

static_assert(std::is_standard_layout_v<InstanceMatrix> && std::is_trivially_copyable_v<InstanceMatrix>);
static_assert(sizeof(InstanceMatrix) == 64 && alignof(InstanceMatrix) == 4);

// The record feeds the model matrix, whose four columns follow each other at
// 16-byte steps from the start of the record.
inline constexpr std::array<AttributeSlot, 1> instance_attributes = {{
    {0, shader::AttribInput::ModelMatrix},
}};

inline constexpr VertexLayout instance_layout{sizeof(InstanceMatrix), instance_attributes};

} // namespace orvel::mesh
