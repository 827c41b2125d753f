#pragma once

#include "opengl/gl.hpp"

#include <cstdint>

namespace orvel::texture {

// The layouts an image is stored and uploaded in.
enum class PixelFormat : std::uint8_t { Rgba8, Rgba32F, Rgb8, Rgb32F, R8, R16 };

// The GL side of a pixel format.
struct PixelFormatInfo {
    opengl::GLenum internal_format;
    opengl::GLenum format;
    opengl::GLenum type;
    std::uint32_t components;
};

[[nodiscard]] const PixelFormatInfo& info(PixelFormat format) noexcept;

} // namespace orvel::texture
