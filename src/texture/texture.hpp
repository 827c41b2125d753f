#pragma once

#include "opengl/gl.hpp"

#include <cstdint>

namespace orvel::texture {

// Texture kinds, listed once with their GL targets in texture_targets.inc;
// the system creates only 2D textures.
enum class TextureTarget : std::uint8_t {
#define ORVEL_TEXTURE_TARGET(name, token) name,
#include "texture/texture_targets.inc"
#undef ORVEL_TEXTURE_TARGET
};

[[nodiscard]] constexpr opengl::GLenum gl_target(TextureTarget target) noexcept {
    switch (target) {
#define ORVEL_TEXTURE_TARGET(name, token)                                                                              \
    case TextureTarget::name: return opengl::gl_enum::token;
#include "texture/texture_targets.inc"
#undef ORVEL_TEXTURE_TARGET
    }
    return 0;
}

// What every GL texture carries: its name and a serial that no other texture
// of the process ever gets, so caches can tell a texture from a later one
// that GL gave the same name. Serials start at 1; 0 names no texture.
struct Texture {
    std::uint64_t serial = 0;
    opengl::GLuint id = 0;

    // Draws the next serial; the caller owns `id`.
    [[nodiscard]] static Texture create(opengl::GLuint id) noexcept;
};

// How materials hold textures of any kind.
class MappableTexture {
public:
    virtual ~MappableTexture() = default;
    [[nodiscard]] virtual TextureTarget target() const noexcept = 0;
    [[nodiscard]] virtual const Texture& texture() const noexcept = 0;

protected:
    MappableTexture() = default;
    MappableTexture(const MappableTexture&) = default;
    MappableTexture(MappableTexture&&) = default;
    MappableTexture& operator=(const MappableTexture&) = default;
    MappableTexture& operator=(MappableTexture&&) = default;
};

} // namespace orvel::texture
