#include "texture/pixel_format.hpp"

#include <array>
#include <cstddef>

namespace orvel::texture {

namespace {

namespace gl_enum = opengl::gl_enum;

constexpr std::array<PixelFormatInfo, 6> formats = {{
    {0x8058, gl_enum::RGBA, gl_enum::UNSIGNED_BYTE, 4}, // Rgba8
    {0x8814, gl_enum::RGBA, gl_enum::FLOAT, 4},         // Rgba32F
    {0x8051, gl_enum::RGB, gl_enum::UNSIGNED_BYTE, 3},  // Rgb8
    {0x8815, gl_enum::RGB, gl_enum::FLOAT, 3},          // Rgb32F
    {0x8229, gl_enum::RED, gl_enum::UNSIGNED_BYTE, 1},  // R8
    {0x822A, gl_enum::RED, gl_enum::UNSIGNED_SHORT, 1}, // R16
}};

} // namespace

const PixelFormatInfo& info(PixelFormat format) noexcept { return formats[static_cast<std::size_t>(format)]; }

} // namespace orvel::texture
