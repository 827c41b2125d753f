#pragma once

#include "opengl/gl.hpp"
#include "texture/texture.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shader {

// The value kinds of a uniform, each converted from exactly one GL type
// token; listed once, with their tokens, in uniform_types.inc.
enum class UniformType : std::uint8_t {
#define ORVEL_UNIFORM_TYPE(name, token) name,
#define ORVEL_SAMPLER_TYPE(name, token, target) name,
#include "shader/uniform_types.inc"
#undef ORVEL_SAMPLER_TYPE
#undef ORVEL_UNIFORM_TYPE
};

namespace detail {
// The texture kind each uniform kind samples, in UniformType order.
inline constexpr std::optional<texture::TextureTarget> sampled_targets[] = {
#define ORVEL_UNIFORM_TYPE(name, token) std::nullopt,
#define ORVEL_SAMPLER_TYPE(name, token, target) texture::TextureTarget::target,
#include "shader/uniform_types.inc"
#undef ORVEL_SAMPLER_TYPE
#undef ORVEL_UNIFORM_TYPE
};
} // namespace detail

inline constexpr std::size_t uniform_type_count = std::size(detail::sampled_targets);

[[nodiscard]] std::string_view text_name(UniformType type) noexcept;
[[nodiscard]] opengl::GLenum gl_enum_of(UniformType type) noexcept;
[[nodiscard]] std::optional<UniformType> uniform_type_from_gl(opengl::GLenum token) noexcept;

// The texture kind a sampler reads; nothing for the kinds that are no sampler.
[[nodiscard]] constexpr std::optional<texture::TextureTarget> sampled_target(UniformType type) noexcept {
    return detail::sampled_targets[static_cast<std::size_t>(type)];
}

// The samplers (Sampler1D through USampler2DRect) take a texture unit.
[[nodiscard]] constexpr bool is_sampler(UniformType type) noexcept { return sampled_target(type).has_value(); }

// One active uniform as GL enumerated it. Arrays carry the name of their
// first element ("u_Lights[0]"); uniform-block members have location -1.
struct UniformEntry {
    std::string name;
    std::int32_t location = -1;
    std::int32_t size = 0;
    UniformType value_type = UniformType::Float;
    // First of the `size` consecutive units of a sampler; absent otherwise.
    std::optional<std::uint32_t> texture_unit;

    friend bool operator==(const UniformEntry&, const UniformEntry&) = default;
};

[[nodiscard]] std::string describe(const UniformEntry& entry);

} // namespace orvel::shader
