/*
 * Backs the attribute enums with two constant tables indexed by enum value: one built from
 * attrib_types.inc with each type's text name, GL token and component count, and one with each
 * vertex input's text name, shader attribute name, column type and location count. Lookups by enum
 * value index directly; lookups from a GL token or an attribute name search linearly and turn the
 * found position back into the enum.
 */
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

// Expands the same .inc in the same order as the enum, so row i describes AttribType value i.
constexpr std::array<AttribTypeInfo, attrib_type_count> attrib_types = {{
#define ORVEL_ATTRIB_TYPE(name, token, components) {#name, gl_enum::token, components},
#include "shader/attrib_types.inc"
#undef ORVEL_ATTRIB_TYPE
}};

struct AttribInputInfo {
    std::string_view name;
    std::string_view attribute;
    AttribType column;
    std::uint32_t locations;
};

// The rows follow the AttribInput declaration order because info() indexes by enum value; the
// model matrix is four Vec4 columns at locations 4 to 7.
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
    // Matches the attribute column, not the text name: "a_Normal" gives Normal, while "Normal"
    // gives nothing.
    const auto found = std::ranges::find(attrib_inputs, name, &AttribInputInfo::attribute);
    if (found == attrib_inputs.end()) return std::nullopt;
    return static_cast<AttribInput>(found - attrib_inputs.begin());
}

AttribEntry AttribEntry::create(std::string name, std::uint32_t location, std::int32_t size, AttribType value_type) {
    // The name is looked up before it is moved into the entry.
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
