#pragma once

#include "mesh/layout.hpp"

#include <array>
#include <cstddef>
#include <type_traits>

namespace orvel::mesh {

// The per-instance record: one model matrix, column-major, so that column k
// sits at bytes 16k to 16k + 15 and feeds attribute location 4 + k.
struct InstanceMatrix {
    std::array<float, 16> elements{};

    friend bool operator==(const InstanceMatrix&, const InstanceMatrix&) = default;
};

static_assert(std::is_standard_layout_v<InstanceMatrix> && std::is_trivially_copyable_v<InstanceMatrix>);
static_assert(sizeof(InstanceMatrix) == 64 && alignof(InstanceMatrix) == 4);
static_assert(offsetof(InstanceMatrix, elements) == 0);

// The record feeds the model matrix, whose four columns follow each other at
// 16-byte steps from the start of the record.
inline constexpr std::array<AttributeSlot, 1> instance_attributes = {{
    {0, shader::AttribInput::ModelMatrix},
}};

inline constexpr VertexLayout instance_layout{sizeof(InstanceMatrix), instance_attributes};

} // namespace orvel::mesh
