#pragma once

#include "shader/attribs.hpp"

#include <cstdint>
#include <span>

namespace orvel::mesh {

// One vertex input read from a record: where it starts in the record (for a
// per-instance input, relative to the start of the instance record).
struct AttributeSlot {
    std::uint32_t offset = 0;
    shader::AttribInput input = shader::AttribInput::Position;

    friend bool operator==(const AttributeSlot&, const AttributeSlot&) = default;
};

// How a record type presents itself to a vertex array: its size, which is
// the stride between records, and the inputs it feeds.
struct VertexLayout {
    std::uint32_t stride = 0;
    std::span<const AttributeSlot> attributes;
};

// What GL is told about one attribute location: every input is read as
// GL_FLOAT, so a location's byte size is four times its component count.
[[nodiscard]] inline std::uint32_t location_components(shader::AttribInput input) noexcept {
    return shader::components(shader::column_type(input));
}
[[nodiscard]] inline std::uint32_t location_bytes(shader::AttribInput input) noexcept {
    return 4 * location_components(input);
}

// The number of floats one record of `layout` carries, over all its inputs.
[[nodiscard]] inline std::uint32_t float_count(const VertexLayout& layout) noexcept {
    std::uint32_t floats = 0;
    for (const AttributeSlot& slot : layout.attributes)
        floats += shader::location_count(slot.input) * location_components(slot.input);
    return floats;
}

} // namespace orvel::mesh
