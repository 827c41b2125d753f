/*
 * Tests the texture module through FakeGl. They cover the per-format GL table, the mip level
 * count, and the exact direct-state-access calls Texture2D::from_data makes. They also cover
 * filter changes, move semantics, which releases a GL name exactly once, the checks on image pixel
 * sizes, and the process-wide serial counter that Texture::create advances.
 */
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"
#include "texture/texture2d.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using orvel::testing::FakeGl;
using orvel::texture::ImageTexture;
using orvel::texture::PixelFormat;
using orvel::texture::Texture;
using orvel::texture::Texture2D;
using orvel::texture::TextureFilter;
using ::testing::ElementsAre;

// Builds a tightly packed RGB8 image of width*height*3 bytes. std::size_t{width} widens the
// product before multiplying, so it cannot wrap in 32 bits.
ImageTexture rgb8(std::uint32_t width, std::uint32_t height) {
    return {std::vector<std::uint8_t>(std::size_t{width} * height * 3, 0x7F), width, height, PixelFormat::Rgb8};
}

TEST(PixelFormat, TableOfGlFormats) {
    const struct {
        PixelFormat format;
        unsigned internal_format, format_token, type, components;
    } rows[] = {
        {PixelFormat::Rgba8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
        {PixelFormat::Rgba32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 4},
        {PixelFormat::Rgb8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
        {PixelFormat::Rgb32F, GL_RGB32F, GL_RGB, GL_FLOAT, 3},
        {PixelFormat::R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
        {PixelFormat::R16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 1},
    };
    // Keeps PixelFormat one byte wide.
    static_assert(sizeof(PixelFormat) == 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& info = orvel::texture::info(rows[i].format);
        EXPECT_EQ(info.internal_format, rows[i].internal_format) << i;
        EXPECT_EQ(info.format, rows[i].format_token) << i;
        EXPECT_EQ(info.type, rows[i].type) << i;
        EXPECT_EQ(info.components, rows[i].components) << i;
    }
}

// Each row fits one plus the floor of log2 of the larger side. For example, 1920 gives 10 + 1 = 11
// and 4096x4095 gives 13. A 0x0 image still gets one level.
TEST(Texture2D, MipChainReachesOneByOne) {
    const struct {
        std::uint32_t width, height, levels;
    } rows[] = {
        {1, 1, 1}, {0, 0, 1}, {3, 5, 3}, {128, 128, 8}, {1920, 1, 11}, {1, 1080, 11}, {4096, 4095, 13},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(orvel::texture::mip_levels(row.width, row.height), row.levels) << row.width << "x" << row.height;
    }
}

TEST(Texture2D, FromDataUsesDirectStateAccessOnly) {
    FakeGl fake;
    const Texture2D texture = Texture2D::from_data(rgb8(3, 5));
    // Order matters: storage is allocated before parameters and upload, and mipmaps are generated
    // last, from level 0. The fake names its first texture 1, and the storage call's level count
    // of 3 is mip_levels(3, 5).
    EXPECT_THAT(fake.calls, ElementsAre("CreateTextures(3553, 1, ptr)", "TextureStorage2D(1, 3, 32849, 3, 5)",
                                        "TextureParameteri(1, 10241, 9987)", "TextureParameteri(1, 10240, 9729)",
                                        "PixelStorei(3317, 1)", "TextureSubImage2D(1, 0, 0, 0, 3, 5, 6407, 5121, ptr)",
                                        "GenerateTextureMipmap(1)"));
    EXPECT_EQ(texture.texture().id, 1U);
    EXPECT_EQ(texture.width(), 3U);
    EXPECT_EQ(texture.height(), 5U);
    EXPECT_EQ(texture.filter(), TextureFilter::Linear);
    EXPECT_EQ(texture.format(), PixelFormat::Rgb8);
    EXPECT_EQ(texture.target(), orvel::texture::TextureTarget::Texture2D);
    // Texture2D's underlying enum value is 1.
    EXPECT_EQ(static_cast<int>(texture.target()), 1);
}

// ImageTexture accepts 16-bit and float vectors. The storage and upload type tokens must follow
// the format rather than assume bytes.
TEST(Texture2D, SixteenBitAndFloatImagesUploadInTheirOwnTypes) {
    const struct {
        ImageTexture image;
        const char* storage;
        const char* upload;
    } cases[] = {
        {{std::vector<std::uint16_t>(2, 9), 2, 1, PixelFormat::R16},
         "TextureStorage2D(1, 2, 33322, 2, 1)",
         "TextureSubImage2D(1, 0, 0, 0, 2, 1, 6403, 5123, ptr)"},
        {{std::vector<float>(4, 0.5F), 1, 1, PixelFormat::Rgba32F},
         "TextureStorage2D(1, 1, 34836, 1, 1)",
         "TextureSubImage2D(1, 0, 0, 0, 1, 1, 6408, 5126, ptr)"},
    };
    for (const auto& c : cases) {
        FakeGl fake;
        const Texture2D texture = Texture2D::from_data(c.image);
        EXPECT_THAT(fake.calls, ::testing::Contains(c.storage));
        EXPECT_THAT(fake.calls, ::testing::Contains(c.upload));
    }
}

TEST(Texture2D, SetFilterRecordsAndAppliesBothFilters) {
    FakeGl fake;
    Texture2D texture = Texture2D::from_data(rgb8(1, 1));
    // Clearing the log drops the creation calls, so only set_filter's calls are compared. Each
    // set_filter issues two TextureParameteri calls, whose values differ between Nearest and
    // Linear.
    fake.calls.clear();
    texture.set_filter(TextureFilter::Nearest);
    EXPECT_EQ(texture.filter(), TextureFilter::Nearest);
    texture.set_filter(TextureFilter::Linear);
    EXPECT_EQ(texture.filter(), TextureFilter::Linear);
    EXPECT_THAT(fake.calls, ElementsAre("TextureParameteri(1, 10241, 9984)", "TextureParameteri(1, 10240, 9728)",
                                        "TextureParameteri(1, 10241, 9987)", "TextureParameteri(1, 10240, 9729)"));
}

TEST(Texture2D, MovesHandOverTheNameAndEmptyTheSource) {
    FakeGl fake;
    {
        Texture2D small = Texture2D::from_data(rgb8(1, 1)); // name 1
        Texture2D large = Texture2D::from_data(rgb8(8, 4)); // name 2
        large.set_filter(TextureFilter::Nearest);
        const std::uint64_t serial = large.texture().serial;

        // Move construction carries name and serial and zeroes both in the source, so nothing is
        // deleted yet.
        Texture2D moved(std::move(large));
        EXPECT_EQ(moved.texture().id, 2U);
        EXPECT_EQ(moved.texture().serial, serial);
        EXPECT_EQ(large.texture().id, 0U);
        EXPECT_EQ(large.texture().serial, 0U);
        EXPECT_TRUE(fake.deleted_textures.empty());

        // Move assignment deletes the target's own name 1 before taking name 2, along with its
        // size and filter.
        small = std::move(moved);
        EXPECT_THAT(fake.deleted_textures, ElementsAre(1U));
        EXPECT_EQ(small.texture().id, 2U);
        EXPECT_EQ(small.texture().serial, serial);
        EXPECT_EQ(small.width(), 8U);
        EXPECT_EQ(small.height(), 4U);
        EXPECT_EQ(small.filter(), TextureFilter::Nearest);
        EXPECT_EQ(moved.texture().id, 0U);
    }
    // Only name 2 is deleted at scope end. The two moved-from objects hold name 0 and delete
    // nothing.
    EXPECT_THAT(fake.deleted_textures, ElementsAre(1U, 2U));
}

// Three mismatches: 11 bytes where a 2x2 RGB8 image needs 12, a 16-bit vector for an 8-bit format,
// and a size whose byte count overflows. The check must catch the overflow rather than accept a
// wrapped product.
TEST(Texture2D, PixelsThatDoNotMatchTheImageAreFatal) {
    const char* message = "image texture pixels do not match its size and format";
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            (void)Texture2D::from_data({std::vector<std::uint8_t>(11), 2, 2, PixelFormat::Rgb8});
        },
        message);
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            (void)Texture2D::from_data({std::vector<std::uint16_t>(4), 1, 1, PixelFormat::Rgba8});
        },
        message);
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            (void)Texture2D::from_data({std::vector<std::uint8_t>(4), 0xFFFFFFFF, 0xFFFFFFFF, PixelFormat::Rgba8});
        },
        message);
}

// Serials come from one counter, are handed out consecutively and start above zero. The id
// argument passes through unchanged as the GL name.
TEST(Texture, SerialsAreConsecutiveAndNeverZero) {
    const Texture first = Texture::create(3);
    const Texture second = Texture::create(3);
    EXPECT_GE(first.serial, 1U);
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_EQ(second.id, 3U);
}

TEST(TextureDeathTest, TheFirstTextureOfAProcessHasSerialOne) {
    // A re-executed child starts with the counter untouched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const Texture first = Texture::create(1);
            const Texture second = Texture::create(2);
            std::exit(first.serial == 1 && second.serial == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
