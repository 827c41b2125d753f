/*
 * Builds immutable-storage 2D textures from image data and keeps their filter state. from_data
 * checks the image, creates the GL name and wraps it in a Texture2D at once. It then allocates
 * every mip level, uploads level 0 and generates the rest. apply_filter serves both creation and
 * set_filter, so both set the same pair of parameters. Moves hand over the name and serial and
 * leave the source empty.
 */
#include "texture/texture2d.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <bit>
#include <utility>
#include <variant>

namespace orvel::texture {

namespace {

namespace gl_enum = opengl::gl_enum;

using opengl::GLenum;
using opengl::GLint;
using opengl::GLsizei;
using opengl::GLuint;

// Minification uses mipmapped modes, which the full chain that from_data allocates keeps complete;
// Nearest picks by nearest within and between levels, and Linear blends both ways.
void apply_filter(GLuint id, TextureFilter filter) {
    const bool near = filter == TextureFilter::Nearest;
    gl().TextureParameteri(id, gl_enum::TEXTURE_MIN_FILTER,
                           near ? gl_enum::NEAREST_MIPMAP_NEAREST : gl_enum::LINEAR_MIPMAP_LINEAR);
    gl().TextureParameteri(id, gl_enum::TEXTURE_MAG_FILTER, near ? gl_enum::NEAREST : gl_enum::LINEAR);
}

} // namespace

// bit_width of the larger side is floor(log2) + 1, so 256 × 100 gives 9 levels (256 down to 1),
// and a 0 × 0 size still gives 1 through the 1U floor.
std::uint32_t mip_levels(std::uint32_t width, std::uint32_t height) noexcept {
    return static_cast<std::uint32_t>(std::bit_width(std::max({width, height, 1U})));
}

Texture2D Texture2D::from_data(const ImageTexture& image) {
    // GL would read past the end of pixels that are too few.
    if (!is_consistent(image)) fatal("image texture pixels do not match its size and format");
    const PixelFormatInfo& format = info(image.format);
    const auto width = static_cast<GLsizei>(image.width);
    const auto height = static_cast<GLsizei>(image.height);

    GLuint id = 0;
    gl().CreateTextures(gl_target(TextureTarget::Texture2D), 1, &id);
    // Wrapped straight after creation, so the name has an owner before any further GL call.
    Texture2D texture(Texture::create(id), image.width, image.height, image.format);
    gl().TextureStorage2D(id, static_cast<GLsizei>(mip_levels(image.width, image.height)), format.internal_format,
                          width, height);
    apply_filter(id, TextureFilter::Linear);
    // Rows are tightly packed whatever their length; the setting stays for
    // the context.
    gl().PixelStorei(gl_enum::UNPACK_ALIGNMENT, 1);
    // Whatever element type the pixel variant holds, only the address of its first element is
    // needed; format.type tells GL how to read the bytes.
    const void* pixels = std::visit([](const auto& data) -> const void* { return data.data(); }, image.pixels);
    gl().TextureSubImage2D(id, 0, 0, 0, width, height, format.format, format.type, pixels);
    gl().GenerateTextureMipmap(id);
    return texture;
}

Texture2D::Texture2D(Texture texture, std::uint32_t width, std::uint32_t height, PixelFormat format) noexcept
    : name_(texture.id), texture_(texture), width_(width), height_(height), format_(format) {}

// name_ takes the GL name, and texture_ resets to the empty Texture with serial 0, so the source
// no longer reports the name to caches.
Texture2D::Texture2D(Texture2D&& other) noexcept
    : MappableTexture(std::move(other)), name_(std::move(other.name_)), texture_(std::exchange(other.texture_, {})),
      width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      filter_(std::exchange(other.filter_, TextureFilter::Linear)), format_(other.format_) {}

Texture2D& Texture2D::operator=(Texture2D&& other) noexcept {
    if (this != &other) {
        name_ = std::move(other.name_);
        texture_ = std::exchange(other.texture_, {});
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        filter_ = std::exchange(other.filter_, TextureFilter::Linear);
        format_ = other.format_;
    }
    return *this;
}

void Texture2D::set_filter(TextureFilter filter) {
    filter_ = filter;
    apply_filter(texture_.id, filter);
}

} // namespace orvel::texture
