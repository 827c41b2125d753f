/*
 * Tests Texture2D against a live GL context by uploading images built with ImageTexture and
 * reading them back. level_image reads a mip level in the texture's own format, and
 * texture_parameter and level_parameter query GL state by the texture's id. The tests check four
 * things: the demo PNG arrives flipped with a full mip chain, odd row lengths survive the upload,
 * creating and filtering leave the 2D binding at 0, and destroying the object deletes the GL name.
 * Most tests end by expecting drain_gl_errors to be empty.
 */
#include "main/assets.hpp"
#include "support/gl_context.hpp"
#include "support/test_gl.hpp"
#include "texture/image_texture.hpp"
#include "texture/texture2d.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using orvel::opengl::GLint;
using orvel::testing::drain_gl_errors;
using orvel::texture::ImageTexture;
using orvel::texture::PixelFormat;
using orvel::texture::Texture2D;
using orvel::texture::TextureFilter;
using ::testing::IsEmpty;

constexpr unsigned pack_alignment = GL_PACK_ALIGNMENT;
constexpr unsigned texture_binding_2d = GL_TEXTURE_BINDING_2D;
constexpr unsigned immutable_levels = GL_TEXTURE_IMMUTABLE_LEVELS;
constexpr unsigned texture_width = GL_TEXTURE_WIDTH;
constexpr unsigned texture_height = GL_TEXTURE_HEIGHT;
constexpr unsigned min_filter = GL_TEXTURE_MIN_FILTER;
constexpr unsigned mag_filter = GL_TEXTURE_MAG_FILTER;

template <typename T>
std::vector<T> level_image(const Texture2D& texture, int level, std::size_t elements) {
    const auto& format = orvel::texture::info(texture.format());
    std::vector<T> pixels(elements);
    // Rows come back unpadded. With the default alignment of 4, a 3x2 RGB level's 9-byte rows
    // would each be padded to 12 bytes.
    orvel::gl().PixelStorei(pack_alignment, 1);
    orvel::testing::test_gl().GetTextureImage(texture.texture().id, level, format.format, format.type,
                                              static_cast<int>(pixels.size() * sizeof(T)), pixels.data());
    return pixels;
}

GLint texture_parameter(const Texture2D& texture, unsigned pname) {
    // Starts at -1, so a query that writes nothing cannot match an expected level count, size or
    // filter.
    GLint value = -1;
    orvel::testing::test_gl().GetTextureParameteriv(texture.texture().id, pname, &value);
    return value;
}

GLint level_parameter(const Texture2D& texture, int level, unsigned pname) {
    GLint value = -1;
    orvel::testing::test_gl().GetTextureLevelParameteriv(texture.texture().id, level, pname, &value);
    return value;
}

// Lets unique_ptr free the spng context even when an ASSERT returns early.
struct ContextFree {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

using TextureGl = orvel::testing::GlTest;

TEST_F(TextureGl, TheDemoTextureReadsBackAsTheFlippedImageWithEightLevels) {
    const auto png = orvel::main::assets::texture();
    const ImageTexture image = ImageTexture::from_data(png);
    const Texture2D texture = Texture2D::from_data(image);

    // GL's first row is the picture's bottom row: the last row the PNG stores.
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    spng_set_png_buffer(ctx.get(), png.data(), png.size());
    // 65536 bytes is 128x128 RGBA8, so each row is 128 * 4 = 512 bytes.
    std::vector<std::uint8_t> top_down(65536);
    ASSERT_EQ(spng_decode_image(ctx.get(), top_down.data(), top_down.size(), SPNG_FMT_RGBA8, 0), 0);
    const auto read = level_image<std::uint8_t>(texture, 0, 65536);
    for (std::size_t row = 0; row < 128; ++row) {
        const auto gl_row = read.begin() + static_cast<std::ptrdiff_t>(row * 512);
        // GL row r is compared with PNG row 127 - r. For example, GL row 0 matches the PNG's last
        // stored row.
        const auto png_row = top_down.begin() + static_cast<std::ptrdiff_t>((127 - row) * 512);
        ASSERT_TRUE(std::equal(gl_row, gl_row + 512, png_row)) << "GL row " << row;
    }
    // A 128x128 image halves down to 1x1 in 7 steps, which gives 8 levels. Level 7 must therefore
    // be 1x1.
    EXPECT_EQ(texture_parameter(texture, immutable_levels), 8);
    EXPECT_EQ(level_parameter(texture, 7, texture_width), 1);
    EXPECT_EQ(level_parameter(texture, 7, texture_height), 1);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(TextureGl, RowsOfAnyLengthUploadTightlyPacked) {
    const struct {
        const char* what;
        ImageTexture image;
        int levels;
    } cases[] = {
        {"3x2 RGB, rows of 9 bytes",
         {std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 3, 2,
          PixelFormat::Rgb8},
         2},
        {"3x5 R8",
         {std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 3, 5, PixelFormat::R8},
         3},
        {"1x1 RGBA", {std::vector<std::uint8_t>{9, 8, 7, 6}, 1, 1, PixelFormat::Rgba8}, 1},
    };
    for (const auto& c : cases) {
        const Texture2D texture = Texture2D::from_data(c.image);
        const auto& expected = std::get<std::vector<std::uint8_t>>(c.image.pixels);
        EXPECT_EQ(level_image<std::uint8_t>(texture, 0, expected.size()), expected) << c.what;
        EXPECT_EQ(texture_parameter(texture, immutable_levels), c.levels) << c.what;
    }
    // Three 16-bit texels make a 6-byte row, which is also not a multiple of 4.
    const ImageTexture wide{std::vector<std::uint16_t>{0x0102, 0xFFFE, 0x8000}, 3, 1, PixelFormat::R16};
    const Texture2D sixteen = Texture2D::from_data(wide);
    EXPECT_EQ(level_image<std::uint16_t>(sixteen, 0, 3), std::get<std::vector<std::uint16_t>>(wide.pixels));
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(TextureGl, CreatingAndFilteringBindNothing) {
    Texture2D texture = Texture2D::from_data({std::vector<std::uint8_t>(16 * 4, 200), 4, 4, PixelFormat::Rgba8});
    GLint bound = -1;
    // A binding of 0 after creation shows the upload set no 2D binding.
    orvel::gl().GetIntegerv(texture_binding_2d, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(texture_parameter(texture, min_filter), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texture_parameter(texture, mag_filter), GL_LINEAR);

    // The filter change is checked both ways: the parameters switch to nearest, and the binding
    // stays 0.
    texture.set_filter(TextureFilter::Nearest);
    EXPECT_EQ(texture_parameter(texture, min_filter), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texture_parameter(texture, mag_filter), GL_NEAREST);
    orvel::gl().GetIntegerv(texture_binding_2d, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(TextureGl, DroppingTheTextureDeletesIt) {
    unsigned name = 0;
    {
        const Texture2D texture = Texture2D::from_data({std::vector<std::uint8_t>{1, 2, 3}, 1, 1, PixelFormat::Rgb8});
        // The name is copied out before the texture leaves scope, so IsTexture can be asked about
        // it after the destructor runs.
        name = texture.texture().id;
        ASSERT_TRUE(orvel::testing::test_gl().IsTexture(name));
    }
    EXPECT_FALSE(orvel::testing::test_gl().IsTexture(name));
}

} // namespace
