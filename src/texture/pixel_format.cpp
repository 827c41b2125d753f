/*
 * Holds one row per PixelFormat, giving its GL internal format, upload format, component type and
 * component count; info indexes the table by the enum's value, so the rows must keep the enum's
 * order.
 */
#include "texture/pixel_format.hpp"

#include <array>
#include <cstddef>

namespace orvel::texture {

namespace {

namespace gl_enum = opengl::gl_enum;

// In the order of PixelFormat.
constexpr std::array<PixelFormatInfo, 6> formats = {{
    {gl_enum::RGBA8, gl_enum::RGBA, gl_enum::UNSIGNED_BYTE, 4},
    {gl_enum::RGBA32F, gl_enum::RGBA, gl_enum::FLOAT, 4},
    {gl_enum::RGB8, gl_enum::RGB, gl_enum::UNSIGNED_BYTE, 3},
    {gl_enum::RGB32F, gl_enum::RGB, gl_enum::FLOAT, 3},
    {gl_enum::R8, gl_enum::RED, gl_enum::UNSIGNED_BYTE, 1},
    {gl_enum::R16, gl_enum::RED, gl_enum::UNSIGNED_SHORT, 1},
}};

} // namespace

const PixelFormatInfo& info(PixelFormat format) noexcept { return formats[static_cast<std::size_t>(format)]; }

} // namespace orvel::texture
