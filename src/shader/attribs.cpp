#include "shader/attribs.hpp"

#include "core/text_form.hpp"

#include <algorithm>
#include <utility>

namespace orvel::shader {

namespace {

struct AttribTypeInfo {
    std::string_view name;
    opengl::GLenum token;
    std::uint32_t components;
};

constexpr std::array<AttribTypeInfo, attrib_type_count> attrib_types = {{
    {"Float", 0x1406, 1},   {"Vec2", 0x8B50, 2},     {"Vec3", 0x8B51, 3},    {"Vec4", 0x8B52, 4},
    {"Mat2", 0x8B5A, 4},    {"Mat3", 0x8B5B, 9},     {"Mat4", 0x8B5C, 16},   {"Mat2x3", 0x8B65, 6},
    {"Mat2x4", 0x8B66, 8},  {"Mat3x2", 0x8B67, 6},   {"Mat3x4", 0x8B68, 12}, {"Mat4x2", 0x8B69, 8},
    {"Mat4x3", 0x8B6A, 12}, {"Int", 0x1404, 1},      {"IVec2", 0x8B53, 2},   {"IVec3", 0x8B54, 3},
    {"IVec4", 0x8B55, 4},   {"UInt", 0x1405, 1},     {"UVec2", 0x8DC6, 2},   {"UVec3", 0x8DC7, 3},
    {"UVec4", 0x8DC8, 4},   {"Double", 0x140A, 1},   {"DVec2", 0x8FFC, 2},   {"DVec3", 0x8FFD, 3},
    {"DVec4", 0x8FFE, 4},   {"DMat2", 0x8F46, 4},    {"DMat3", 0x8F47, 9},   {"DMat4", 0x8F48, 16},
    {"DMat2x3", 0x8F49, 6}, {"DMat2x4", 0x8F4A, 8},  {"DMat3x2", 0x8F4B, 6}, {"DMat3x4", 0x8F4C, 12},
    {"DMat4x2", 0x8F4D, 8}, {"DMat4x3", 0x8F4E, 12},
}};

struct AttribInputInfo {
    std::string_view name;
    std::string_view attribute;
    AttribType column;
    std::uint32_t locations;
};

constexpr std::array<AttribInputInfo, all_attrib_inputs.size()> attrib_inputs = {{
    {"Position", "a_Position", AttribType::Vec3, 1},
    {"Normal", "a_Normal", AttribType::Vec3, 1},
    {"Texcoord0", "a_Texcoord0", AttribType::Vec2, 1},
    {"Color", "a_Color", AttribType::Vec4, 1},
    {"ModelMatrix", "a_ModelMatrix", AttribType::Vec4, 4},
}};

const AttribTypeInfo& info(AttribType type) noexcept { return attrib_types[static_cast<std::size_t>(type)]; }

const AttribInputInfo& info(AttribInput input) noexcept { return attrib_inputs[static_cast<std::size_t>(input)]; }

} // namespace

std::string_view text_name(AttribType type) noexcept { return info(type).name; }
opengl::GLenum gl_enum_of(AttribType type) noexcept { return info(type).token; }
std::uint32_t components(AttribType type) noexcept { return info(type).components; }

std::optional<AttribType> attrib_type_from_gl(opengl::GLenum token) noexcept {
    const auto found = std::ranges::find(attrib_types, token, &AttribTypeInfo::token);
    if (found == attrib_types.end()) return std::nullopt;
    return static_cast<AttribType>(found - attrib_types.begin());
}

std::string_view text_name(AttribInput input) noexcept { return info(input).name; }
std::string_view attribute_name(AttribInput input) noexcept { return info(input).attribute; }
AttribType column_type(AttribInput input) noexcept { return info(input).column; }
std::uint32_t location_count(AttribInput input) noexcept { return info(input).locations; }

std::optional<AttribInput> attrib_input_from_name(std::string_view name) noexcept {
    const auto found = std::ranges::find(attrib_inputs, name, &AttribInputInfo::attribute);
    if (found == attrib_inputs.end()) return std::nullopt;
    return static_cast<AttribInput>(found - attrib_inputs.begin());
}

AttribEntry AttribEntry::create(std::string name, std::uint32_t location, std::int32_t size, AttribType value_type) {
    std::optional<AttribInput> input = attrib_input_from_name(name);
    return {std::move(name), location, size, value_type, input};
}

std::string describe(const AttribEntry& entry) {
    return text_form::Record("AttribEntry")
        .field("name", entry.name)
        .field("location", entry.location)
        .field("size", entry.size)
        .field("value_type", entry.value_type)
        .field("input", entry.input)
        .finish();
}

} // namespace orvel::shader
