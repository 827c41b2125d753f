/*
 * Tests for TextureMapper, run against FakeGl, which records each GL call as a string. At
 * construction the mapper asks GL once for the number of combined texture units and keeps one
 * entry per unit, each starting at zero. A bind goes to GL only when the unit's recorded serial
 * differs from the texture's. A unit at or past the count stops the process.
 */
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"
#include "texture/mapper.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using orvel::testing::FakeGl;
using orvel::texture::MappableTexture;
using orvel::texture::Texture;
using orvel::texture::TextureMapper;
using orvel::texture::TextureTarget;
using ::testing::Each;
using ::testing::ElementsAre;

// Key under which the fake answers GetIntegerv. Each test sets it before it builds a
// TextureMapper, because the mapper reads it only in its constructor.
constexpr unsigned max_combined_units = GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS;

// Always reports Texture2D and returns the Texture it was given. Texture's first field is the
// serial and its second is the GL name, so a test controls both.
class StubTexture final : public MappableTexture {
public:
    explicit StubTexture(Texture texture) : texture_(texture) {}
    TextureTarget target() const noexcept override { return TextureTarget::Texture2D; }
    const Texture& texture() const noexcept override { return texture_; }

private:
    Texture texture_;
};

// Keeps only the BindTextureUnit entries, in order, so the GetIntegerv logged at construction
// stays out of the comparison.
std::vector<std::string> binds(const FakeGl& fake) {
    std::vector<std::string> found;
    for (const auto& call : fake.calls) {
        if (call.starts_with("BindTextureUnit")) found.push_back(call);
    }
    return found;
}

TEST(TextureMapper, HasOneEmptyEntryPerCombinedUnit) {
    FakeGl fake;
    fake.integers[max_combined_units] = 96;
    const TextureMapper mapper;
    EXPECT_THAT(fake.calls, ElementsAre("GetIntegerv(35661, ptr)"));
    EXPECT_EQ(mapper.bound().size(), 96U);
    EXPECT_THAT(mapper.bound(), Each(0U));
}

// Each case traced: "A A" binds once, because the second call finds serial 11 already on unit 0.
// "A B A" rebinds on every change. In the third case units 0 and 1 each keep their own entry, so
// the repeats issue nothing.
TEST(TextureMapper, BindsOnlyWhenAnotherTextureIsOnTheUnit) {
    const StubTexture a(Texture{11, 5});
    const StubTexture b(Texture{12, 6});
    const struct {
        const char* what;
        std::vector<std::pair<std::uint32_t, const StubTexture*>> sequence;
        std::vector<std::string> expected;
    } cases[] = {
        {"A A on unit 0", {{0, &a}, {0, &a}}, {"BindTextureUnit(0, 5)"}},
        {"A B A on unit 0",
         {{0, &a}, {0, &b}, {0, &a}},
         {"BindTextureUnit(0, 5)", "BindTextureUnit(0, 6)", "BindTextureUnit(0, 5)"}},
        {"A on units 0 and 1, then again",
         {{0, &a}, {1, &a}, {0, &a}, {1, &a}},
         {"BindTextureUnit(0, 5)", "BindTextureUnit(1, 5)"}},
    };
    for (const auto& c : cases) {
        FakeGl fake;
        fake.integers[max_combined_units] = 4;
        TextureMapper mapper;
        for (const auto& [unit, texture] : c.sequence) mapper.bind(unit, *texture);
        EXPECT_EQ(binds(fake), c.expected) << c.what;
        // binds_issued counts only the binds that reached GL, so it equals the number of expected
        // calls.
        EXPECT_EQ(mapper.binds_issued(), c.expected.size()) << c.what;
    }
}

TEST(TextureMapper, ComparesSerialsNotGlNames) {
    FakeGl fake;
    fake.integers[max_combined_units] = 2;
    TextureMapper mapper;
    // A texture deleted and a new one that GL gave the same name.
    const StubTexture old_texture(Texture{20, 9});
    // Same name 9 but serial 21, so the mapper must bind again. bound() then records the serial,
    // not the name.
    const StubTexture new_texture(Texture{21, 9});
    mapper.bind(1, old_texture);
    mapper.bind(1, new_texture);
    EXPECT_THAT(binds(fake), ElementsAre("BindTextureUnit(1, 9)", "BindTextureUnit(1, 9)"));
    EXPECT_THAT(mapper.bound(), ElementsAre(0U, 21U));
}

// With 96 units, unit 95 binds and 96 stops. With no count set, the fake's answer leaves zero
// units, so even unit 0 is out of range.
TEST(TextureMapper, AUnitPastTheCountIsFatal) {
    const StubTexture a(Texture{11, 5});
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.integers[max_combined_units] = 96;
            TextureMapper mapper;
            mapper.bind(95, a);
            mapper.bind(96, a);
        },
        "texture unit 96 is out of range (0..96)");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            TextureMapper mapper;
            mapper.bind(0, a);
        },
        "texture unit 0 is out of range (0..0)");
}

} // namespace
