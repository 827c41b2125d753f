#include "shader/attribs.hpp"

#include "core/text_form.hpp"

#include <algorithm>
#include <utility>

namespace orvel::shader {

namespace {

namespace gl_enum = opengl::gl_enum;

struct AttribTypeInfo {
    std::string_view name;
    opengl::GLenum token;
    std::uint32_t components;
};

constexpr std::array<AttribTypeInfo, attrib_type_count> attrib_types = {{
    {"Float", gl_enum::FLOAT, 1},
    {"Vec2", gl_enum::FLOAT_VEC2, 2},
    {"Vec3", gl_enum::FLOAT_VEC3, 3},
    {"Vec4", gl_enum::FLOAT_VEC4, 4},
    {"Mat2", gl_enum::FLOAT_MAT2, 4},
    {"Mat3", gl_enum::FLOAT_MAT3, 9},
    {"Mat4", gl_enum::FLOAT_MAT4, 16},
    {"Mat2x3", gl_enum::FLOAT_MAT2x3, 6},
    {"Mat2x4", gl_enum::FLOAT_MAT2x4, 8},
    {"Mat3x2", gl_enum::FLOAT_MAT3x2, 6},
    {"Mat3x4", gl_enum::FLOAT_MAT3x4, 12},
    {"Mat4x2", gl_enum::FLOAT_MAT4x2, 8},
    {"Mat4x3", gl_enum::FLOAT_MAT4x3, 12},
    {"Int", gl_enum::INT, 1},
    {"IVec2", gl_enum::INT_VEC2, 2},
    {"IVec3", gl_enum::INT_VEC3, 3},
    {"IVec4", gl_enum::INT_VEC4, 4},
    {"UInt", gl_enum::UNSIGNED_INT, 1},
    {"UVec2", gl_enum::UNSIGNED_INT_VEC2, 2},
    {"UVec3", gl_enum::UNSIGNED_INT_VEC3, 3},
    {"UVec4", gl_enum::UNSIGNED_INT_VEC4, 4},
    {"Double", gl_enum::DOUBLE, 1},
    {"DVec2", gl_enum::DOUBLE_VEC2, 2},
    {"DVec3", gl_enum::DOUBLE_VEC3, 3},
    {"DVec4", gl_enum::DOUBLE_VEC4, 4},
    {"DMat2", gl_enum::DOUBLE_MAT2, 4},
    {"DMat3", gl_enum::DOUBLE_MAT3, 9},
    {"DMat4", gl_enum::DOUBLE_MAT4, 16},
    {"DMat2x3", gl_enum::DOUBLE_MAT2x3, 6},
    {"DMat2x4", gl_enum::DOUBLE_MAT2x4, 8},
    {"DMat3x2", gl_enum::DOUBLE_MAT3x2, 6},
    {"DMat3x4", gl_enum::DOUBLE_MAT3x4, 12},
    {"DMat4x2", gl_enum::DOUBLE_MAT4x2, 8},
    {"DMat4x3", gl_enum::DOUBLE_MAT4x3, 12},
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
