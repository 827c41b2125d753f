/*
 * Tests how a Material accepts textures for the samplers of a linked program whose uniforms a fake
 * GL reports. set_texture must match each texture's target to the sampler's kind and hand out the
 * unit that the program gave that sampler. A refusal must leave the material unchanged and let the
 * refused texture go. A second texture for the same sampler replaces the first. Stub textures
 * write their release into the fake's call list, so tests can check both when a texture goes and
 * in which order, relative to the program's deletion.
 */
#include "shader/material.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using orvel::shader::LinkedProgram;
using orvel::shader::Material;
using orvel::shader::Program;
using orvel::shader::TextureRefusal;
using orvel::shader::UniformType;
using orvel::testing::FakeGl;
using orvel::texture::MappableTexture;
using orvel::texture::Texture;
using orvel::texture::TextureTarget;
using ::testing::ElementsAre;

// A texture of any kind that makes no GL call; it notes its release in the
// fake's call list so the order of releases can be checked.
class StubTexture final : public MappableTexture {
public:
    // Only the serial matters here; it is read by the release log and by tests that check which
    // texture a material holds.
    StubTexture(TextureTarget target, std::uint64_t serial) : target_(target), texture_{serial, 40} {}
    // Logs on destruction, so a test sees exactly when the last shared owner let go.
    ~StubTexture() override { FakeGl::active().calls.push_back("release texture " + std::to_string(texture_.serial)); }
    StubTexture(const StubTexture&) = delete;
    StubTexture& operator=(const StubTexture&) = delete;

    TextureTarget target() const noexcept override { return target_; }
    const Texture& texture() const noexcept override { return texture_; }

private:
    TextureTarget target_;
    Texture texture_;
};

// Samplers get units in this order: u_Albedo 0, u_Layers 1, u_Sky 2,
// u_Depth 3, u_Ints 4, u_UInts 5, u_Rect 6, u_Multi 7.
std::shared_ptr<const LinkedProgram> demo_like_program(FakeGl& fake) {
    // The fake reports these as the program's active uniforms in this order. u_View and u_Image
    // are not samplers, so they take no unit. Program(3) fixes the id that the expected
    // DeleteProgram(3) names.
    fake.active_uniforms = {
        {"u_View", 1, GL_FLOAT_MAT4},
        {"u_Albedo", 1, GL_SAMPLER_2D},
        {"u_Layers", 1, GL_SAMPLER_2D_ARRAY},
        {"u_Sky", 1, GL_SAMPLER_CUBE},
        {"u_Depth", 1, GL_SAMPLER_2D_SHADOW},
        {"u_Ints", 1, GL_INT_SAMPLER_2D},
        {"u_UInts", 1, GL_UNSIGNED_INT_SAMPLER_2D},
        {"u_Rect", 1, GL_SAMPLER_2D_RECT},
        {"u_Multi", 1, GL_SAMPLER_2D_MULTISAMPLE},
        {"u_Image", 1, GL_IMAGE_2D},
    };
    fake.uniform_locations["u_View"] = -1;
    return std::make_shared<const LinkedProgram>(LinkedProgram::create(Program(3)));
}

// Each case uses a fresh Material on the shared program, so no earlier acceptance colours a later
// result. A 2D texture fits the plain, shadow, signed and unsigned 2D samplers, and a cube map
// fits the cube sampler. Names must match exactly, and non-samplers and other sampler kinds
// refuse.
TEST(Material, SetTextureAcceptsOnlyMatchingSamplers) {
    const struct {
        const char* uniform;
        TextureTarget target;
        std::optional<TextureRefusal> refusal;
        std::uint32_t unit;
    } cases[] = {
        {"u_Albedo", TextureTarget::Texture2D, std::nullopt, 0},
        {"u_Depth", TextureTarget::Texture2D, std::nullopt, 3},
        {"u_Ints", TextureTarget::Texture2D, std::nullopt, 4},
        {"u_UInts", TextureTarget::Texture2D, std::nullopt, 5},
        {"u_Sky", TextureTarget::CubeMap, std::nullopt, 2},
        {"u_albedo", TextureTarget::Texture2D, TextureRefusal::UnknownUniform, 0},
        {"u_Missing", TextureTarget::Texture2D, TextureRefusal::UnknownUniform, 0},
        {"u_View", TextureTarget::Texture2D, TextureRefusal::NotASampler, 0},
        {"u_Image", TextureTarget::Texture2D, TextureRefusal::NotASampler, 0},
        {"u_Layers", TextureTarget::Texture2D, TextureRefusal::WrongSamplerKind, 0},
        {"u_Sky", TextureTarget::Texture2D, TextureRefusal::WrongSamplerKind, 0},
        {"u_Rect", TextureTarget::Texture2D, TextureRefusal::WrongSamplerKind, 0},
        {"u_Multi", TextureTarget::Texture2D, TextureRefusal::WrongSamplerKind, 0},
    };
    FakeGl fake;
    const auto program = demo_like_program(fake);
    for (const auto& c : cases) {
        Material material(program);
        // The texture is moved into set_texture, so the weak_ptr is the only view of what the
        // material kept. On success, lock() finds the material's copy; on refusal, the pointer has
        // expired because nothing else held it.
        auto texture = std::make_shared<const StubTexture>(c.target, 1);
        const std::weak_ptr<const StubTexture> watch = texture;

        const auto result = material.set_texture(c.uniform, std::move(texture));

        if (!c.refusal) {
            ASSERT_TRUE(result.has_value()) << c.uniform << ": " << text_name(result.error().reason);
            ASSERT_EQ(material.textures().size(), 1U) << c.uniform;
            EXPECT_EQ(material.textures()[0].unit, c.unit) << c.uniform;
            EXPECT_EQ(material.textures()[0].texture.get(), watch.lock().get()) << c.uniform;
        } else {
            ASSERT_FALSE(result.has_value()) << c.uniform;
            EXPECT_EQ(result.error().reason, *c.refusal) << c.uniform;
            EXPECT_EQ(result.error().uniform_name, c.uniform);
            EXPECT_TRUE(material.textures().empty()) << c.uniform;
            EXPECT_TRUE(watch.expired()) << c.uniform << ": a refused texture is released";
        }
    }
}

// A moved-from material must stop at set_texture with the given fatal message rather than carry
// on.
TEST(MaterialDeathTest, AMovedFromMaterialStopsAtSetTexture) {
    FakeGl fake;
    Material material(demo_like_program(fake));
    const Material taken = std::move(material);
    auto texture = std::make_shared<const StubTexture>(TextureTarget::Texture2D, 1);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from state is the point
    ORVEL_EXPECT_FATAL((void)material.set_texture("u_Albedo", texture), "material used after it was moved from");
}

TEST(Material, TwoDimensionalTexturesFeedExactlyFourSamplerTypes) {
    std::vector<std::string> accepted;
    // Walks every UniformType by value from 0 to count - 1, which assumes the kinds are numbered
    // without gaps; the expected names therefore come in enum order.
    for (std::size_t i = 0; i < orvel::shader::uniform_type_count; ++i) {
        const auto type = static_cast<UniformType>(i);
        if (orvel::shader::samples(type, TextureTarget::Texture2D)) accepted.emplace_back(text_name(type));
    }
    EXPECT_THAT(accepted, ElementsAre("Sampler2D", "Sampler2DShadow", "ISampler2D", "USampler2D"));
}

TEST(Material, ASecondTextureForTheSameSamplerReplacesTheFirst) {
    FakeGl fake;
    Material material(demo_like_program(fake));
    ASSERT_TRUE(material.set_texture("u_Albedo", std::make_shared<const StubTexture>(TextureTarget::Texture2D, 1)));
    ASSERT_TRUE(material.set_texture("u_Depth", std::make_shared<const StubTexture>(TextureTarget::Texture2D, 2)));
    // Replacing keeps the entry's place and unit: index 0 still has unit 0 but now holds serial 3.
    // The texture with serial 1, owned only by the material, is released.
    ASSERT_TRUE(material.set_texture("u_Albedo", std::make_shared<const StubTexture>(TextureTarget::Texture2D, 3)));

    ASSERT_EQ(material.textures().size(), 2U);
    EXPECT_EQ(material.textures()[0].unit, 0U);
    EXPECT_EQ(material.textures()[0].texture->texture().serial, 3U);
    EXPECT_EQ(material.textures()[1].unit, 3U);
    EXPECT_THAT(fake.calls, ::testing::Contains("release texture 1"));
}

// A refusal leaves the material as it was, also when it already feeds the
// sampler: the texture accepted first stays, and the refused one is released.
TEST(Material, ARefusalAfterAnAcceptedTextureKeepsTheFirst) {
    const struct {
        const char* uniform;
        TextureTarget target;
        TextureRefusal refusal;
    } cases[] = {
        {"u_albedo", TextureTarget::Texture2D, TextureRefusal::UnknownUniform},
        {"u_View", TextureTarget::Texture2D, TextureRefusal::NotASampler},
        {"u_Albedo", TextureTarget::CubeMap, TextureRefusal::WrongSamplerKind},
    };
    FakeGl fake;
    const auto program = demo_like_program(fake);
    for (const auto& c : cases) {
        Material material(program);
        // first stays owned here so the kept entry can be compared by pointer. second must expire,
        // because it is refused even though u_Albedo already has a texture.
        const auto first = std::make_shared<const StubTexture>(TextureTarget::Texture2D, 1);
        ASSERT_TRUE(material.set_texture("u_Albedo", first)) << c.uniform;
        auto second = std::make_shared<const StubTexture>(c.target, 2);
        const std::weak_ptr<const StubTexture> watch = second;

        const auto result = material.set_texture(c.uniform, std::move(second));

        ASSERT_FALSE(result.has_value()) << c.uniform;
        EXPECT_EQ(result.error().reason, c.refusal) << c.uniform;
        ASSERT_EQ(material.textures().size(), 1U) << c.uniform;
        EXPECT_EQ(material.textures()[0].texture, first) << c.uniform;
        EXPECT_EQ(material.textures()[0].unit, 0U) << c.uniform;
        EXPECT_TRUE(watch.expired()) << c.uniform;
    }
}

TEST(Material, TheLastMaterialToGoDeletesTheProgramThenReleasesItsTextures) {
    FakeGl fake;
    auto program = demo_like_program(fake);
    auto first = std::make_shared<Material>(program);
    auto second = std::make_shared<Material>(program);
    // Dropping the local pointer leaves the two materials as the program's only owners.
    program.reset();
    ASSERT_TRUE(second->set_texture("u_Albedo", std::make_shared<const StubTexture>(TextureTarget::Texture2D, 7)));
    // Clearing the log leaves only what the resets below cause.
    fake.calls.clear();

    first.reset();
    EXPECT_TRUE(fake.calls.empty()) << "the program is still shared";
    second.reset();
    // When the last owner goes, the program is deleted first and the texture released after.
    EXPECT_THAT(fake.calls, ElementsAre("DeleteProgram(3)", "release texture 7"));
}

TEST(Material, MissingProgramOrTextureIsFatal) {
    // A null program at construction and a null texture at set_texture are both fatal errors, not
    // refusals.
    ORVEL_EXPECT_FATAL(Material material(nullptr), "a material needs a program");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            Material material(demo_like_program(fake));
            (void)material.set_texture("u_Albedo", nullptr);
        },
        "set_texture needs a texture");
}

} // namespace
