#pragma once

#include "opengl/gl.hpp"

#include <cstdint>

namespace orvel::texture {

// Texture kinds; the system creates only 2D textures.
enum class TextureTarget : std::uint8_t {
    Texture1D = 0,
    Texture2D = 1,
    Texture3D = 2,
    CubeMap = 3,
    Texture1DArray = 4,
    Texture2DArray = 5,
    Rectangle = 6,
    Buffer = 7,
    Texture2DMultisample = 8,
    Texture2DMultisampleArray = 9,
};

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
