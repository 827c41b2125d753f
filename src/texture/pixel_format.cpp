#include "texture/pixel_format.hpp"

#include <array>
#include <cstddef>

namespace orvel::texture {

namespace {

constexpr opengl::GLenum unsigned_byte = 0x1401;
constexpr opengl::GLenum unsigned_short = 0x1403;
constexpr opengl::GLenum float_type = 0x1406;
constexpr opengl::GLenum red = 0x1903;
constexpr opengl::GLenum rgb = 0x1907;
constexpr opengl::GLenum rgba = 0x1908;

constexpr std::array<PixelFormatInfo, 6> formats = {{
    {0x8058, rgba, unsigned_byte, 4}, // Rgba8
    {0x8814, rgba, float_type, 4},    // Rgba32F
    {0x8051, rgb, unsigned_byte, 3},  // Rgb8
    {0x8815, rgb, float_type, 3},     // Rgb32F
    {0x8229, red, unsigned_byte, 1},  // R8
    {0x822A, red, unsigned_short, 1}, // R16
}};

} // namespace

const PixelFormatInfo& info(PixelFormat format) noexcept {
    return formats[static_cast<std::size_t>(format)];
}

} // namespace orvel::texture
