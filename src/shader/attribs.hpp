#pragma once

#include "opengl/gl.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shader {

// The value kinds of a vertex attribute, listed once with their tokens and
// components in attrib_types.inc.
enum class AttribType : std::uint8_t {
#define ORVEL_ATTRIB_TYPE(name, token, components) name,
#include "shader/attrib_types.inc"
#undef ORVEL_ATTRIB_TYPE
};

namespace detail {
inline constexpr AttribType listed_attrib_types[] = {
#define ORVEL_ATTRIB_TYPE(name, token, components) AttribType::name,
#include "shader/attrib_types.inc"
#undef ORVEL_ATTRIB_TYPE
};
} // namespace detail

inline constexpr std::size_t attrib_type_count = std::size(detail::listed_attrib_types);

[[nodiscard]] std::string_view text_name(AttribType type) noexcept;
[[nodiscard]] opengl::GLenum gl_enum_of(AttribType type) noexcept;
// Scalar components: columns times the components of a column for matrices.
[[nodiscard]] std::uint32_t components(AttribType type) noexcept;
[[nodiscard]] std::optional<AttribType> attrib_type_from_gl(opengl::GLenum token) noexcept;

// The five vertex inputs every program binds before linking; the value is
// the first attribute location, and the model matrix spans four of them.
enum class AttribInput : std::uint8_t { Position, Normal, Texcoord0, Color, ModelMatrix };

inline constexpr std::array<AttribInput, 5> all_attrib_inputs = {
    AttribInput::Position, AttribInput::Normal, AttribInput::Texcoord0, AttribInput::Color, AttribInput::ModelMatrix,
};

[[nodiscard]] std::string_view text_name(AttribInput input) noexcept;
[[nodiscard]] std::string_view attribute_name(AttribInput input) noexcept;
[[nodiscard]] AttribType column_type(AttribInput input) noexcept;
[[nodiscard]] std::uint32_t location_count(AttribInput input) noexcept;
[[nodiscard]] constexpr std::uint32_t location(AttribInput input) noexcept { return static_cast<std::uint32_t>(input); }
// Exact, case-sensitive match against the five attribute names.
[[nodiscard]] std::optional<AttribInput> attrib_input_from_name(std::string_view name) noexcept;

// One active attribute as GL enumerated it; `location` is the enumeration
// index, not a queried location.
struct AttribEntry {
    std::string name;
    std::uint32_t location = 0;
    std::int32_t size = 0;
    AttribType value_type = AttribType::Float;
    std::optional<AttribInput> input;

    // Derives `input` from the name.
    [[nodiscard]] static AttribEntry create(std::string name, std::uint32_t location, std::int32_t size,
                                            AttribType value_type);

    friend bool operator==(const AttribEntry&, const AttribEntry&) = default;
};

[[nodiscard]] std::string describe(const AttribEntry& entry);

} // namespace orvel::shader
