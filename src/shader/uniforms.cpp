/*
 * Builds a table of each uniform kind's text name and GL token from the same uniform_types.inc
 * list that defines UniformType, so entry i describes enum value i. Lookups by kind index the
 * table directly, and the reverse lookup searches it.
 */
#include "shader/uniforms.hpp"

#include "core/text_form.hpp"

#include <algorithm>
#include <array>

namespace orvel::shader {

namespace {

namespace gl_enum = opengl::gl_enum;

struct UniformTypeInfo {
    std::string_view name;
    opengl::GLenum token;
};

constexpr std::array<UniformTypeInfo, uniform_type_count> uniform_types = {{
#define ORVEL_UNIFORM_TYPE(name, token) {#name, gl_enum::token},
#define ORVEL_SAMPLER_TYPE(name, token, target) {#name, gl_enum::token},
#include "shader/uniform_types.inc"
#undef ORVEL_SAMPLER_TYPE
#undef ORVEL_UNIFORM_TYPE
}};

// Indexes by the enum's value, which is valid because the table and the enum are expanded from the
// same list in the same order.
const UniformTypeInfo& info(UniformType type) noexcept { return uniform_types[static_cast<std::size_t>(type)]; }

} // namespace

std::string_view text_name(UniformType type) noexcept { return info(type).name; }
opengl::GLenum gl_enum_of(UniformType type) noexcept { return info(type).token; }

// This is a linear search that returns the first kind with this token; a token missing from the
// list, such as a GL type with no kind here, gives nothing.
std::optional<UniformType> uniform_type_from_gl(opengl::GLenum token) noexcept {
    const auto found = std::ranges::find(uniform_types, token, &UniformTypeInfo::token);
    if (found == uniform_types.end()) return std::nullopt;
    return static_cast<UniformType>(found - uniform_types.begin());
}

std::string describe(const UniformEntry& entry) {
    return text_form::Record("UniformEntry")
        .field("name", entry.name)
        .field("location", entry.location)
        .field("size", entry.size)
        .field("value_type", entry.value_type)
        .field("texture_unit", entry.texture_unit)
        .finish();
}

} // namespace orvel::shader
