/*
 * Checks shader building on a real GL context: `ShaderSource` collects one source per stage, and
 * `link()` returns either a `LinkedProgram` or a `ShaderSourceError`. The program can be
 * introspected through `known_attribs` and `known_uniforms`. Each result is checked twice, once
 * through those lists and once by querying GL directly through `test_gl`. A `Material` built on a
 * linked program looks up sampler uniforms by name to assign texture units. Most tests end with
 * `drain_gl_errors`, so any GL error raised along the way fails them; the failure tests instead
 * check that no shader or program object survives.
 */
#include "main/assets.hpp"
#include "shader/material.hpp"
#include "shader/shader.hpp"
#include "support/expect_fatal.hpp"
#include "support/gl_context.hpp"
#include "support/test_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using orvel::shader::AttribInput;
using orvel::shader::AttribType;
using orvel::shader::LinkedProgram;
using orvel::shader::ShaderSource;
using orvel::shader::ShaderSourceError;
using orvel::shader::ShaderStage;
using orvel::shader::UniformType;
using orvel::testing::drain_gl_errors;
using ::testing::IsEmpty;

constexpr unsigned uniform_block_binding = GL_UNIFORM_BLOCK_BINDING;

constexpr const char* plain_vertex = R"(#version 420 core
in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }
)";

// Attaches both stages and links. A link error is reported as a non-fatal failure, described
// through `describe`, so the test keeps running to its own checks.
LinkedProgram link(std::string_view vertex, std::string_view fragment) {
    auto program = ShaderSource().attach(ShaderStage::Vertex, vertex).attach(ShaderStage::Fragment, fragment).link();
    if (!program) ADD_FAILURE() << describe(program.error());
    return std::move(*program);
}

// No shader or program object is left in a fresh context.
void expect_no_gl_objects() {
    // Only names 1 to 64 are probed. `IsShader` and `IsProgram` return false for names that were
    // never created or have already been deleted.
    for (unsigned name = 1; name <= 64; ++name) {
        EXPECT_FALSE(orvel::testing::test_gl().IsShader(name)) << "shader " << name;
        EXPECT_FALSE(orvel::testing::test_gl().IsProgram(name)) << "program " << name;
    }
}

// For a sampler, the integer a uniform holds is the texture unit it reads. The value starts at -1,
// so -1 comes back if GL writes nothing.
int uniform_value(const LinkedProgram& program, const char* name) {
    int value = -1;
    orvel::testing::test_gl().GetUniformiv(program.program().id(),
                                           orvel::gl().GetUniformLocation(program.program().id(), name), &value);
    return value;
}

using ShaderGl = orvel::testing::GlTest;

TEST_F(ShaderGl, TheDemoProgramLinksAndIntrospects) {
    namespace assets = orvel::main::assets;
    const LinkedProgram program = link(assets::vertex_shader(), assets::fragment_shader());

    // A set of tuples compares the attributes without regard to the order the program lists them
    // in.
    std::set<std::tuple<std::string, std::optional<AttribInput>, AttribType, int>> attribs;
    for (const auto& entry : program.known_attribs()) {
        attribs.emplace(entry.name, entry.input, entry.value_type, entry.size);
    }
    EXPECT_EQ(attribs, (std::set<std::tuple<std::string, std::optional<AttribInput>, AttribType, int>>{
                           {"a_Position", AttribInput::Position, AttribType::Vec3, 1},
                           {"a_Color", AttribInput::Color, AttribType::Vec4, 1},
                           {"a_Texcoord0", AttribInput::Texcoord0, AttribType::Vec2, 1},
                           {"a_Normal", AttribInput::Normal, AttribType::Vec3, 1},
                           {"a_ModelMatrix", AttribInput::ModelMatrix, AttribType::Mat4, 1},
                       }));
    // `known_attribs` is ordered so that an entry's position equals its bound location.
    for (std::size_t i = 0; i < program.known_attribs().size(); ++i) {
        EXPECT_EQ(program.known_attribs()[i].location, i) << "the enumeration index";
    }
    // Bound before linking, whatever the declaration order.
    for (const AttribInput input : orvel::shader::all_attrib_inputs) {
        const std::string name(orvel::shader::attribute_name(input));
        EXPECT_EQ(orvel::testing::test_gl().GetAttribLocation(program.program().id(), name.c_str()),
                  static_cast<int>(orvel::shader::location(input)))
            << name;
    }

    // These names are members of a uniform block. GL gives block members no location, so they
    // appear with location -1 and no texture unit. Together with `u_Albedo` they make the seven
    // uniforms counted below.
    for (const char* member :
         {"u_View", "u_Projection", "u_ViewProjection", "u_CameraPosition", "u_SunDirection", "u_Time"}) {
        const auto* uniform = program.find_uniform(member);
        ASSERT_NE(uniform, nullptr) << member;
        EXPECT_EQ(uniform->location, -1) << member;
        EXPECT_FALSE(uniform->texture_unit.has_value()) << member;
    }
    // The only sampler gets unit 0, and the link writes 0 into the uniform itself, as
    // `uniform_value` confirms.
    const auto* albedo = program.find_uniform("u_Albedo");
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(albedo->value_type, UniformType::Sampler2D);
    EXPECT_EQ(albedo->texture_unit, 0U);
    EXPECT_EQ(uniform_value(program, "u_Albedo"), 0);
    EXPECT_EQ(program.known_uniforms().size(), 7U);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());

    // With the demo's program a 2D texture on "u_Albedo" lands on unit 0.
    class Stub final : public orvel::texture::MappableTexture {
    public:
        // The stub reports a 2D target, matching `u_Albedo`'s `sampler2D`. It wraps a
        // default-constructed `Texture`, so no GL texture object is created.
        orvel::texture::TextureTarget target() const noexcept override {
            return orvel::texture::TextureTarget::Texture2D;
        }
        const orvel::texture::Texture& texture() const noexcept override { return texture_; }

    private:
        orvel::texture::Texture texture_{};
    };
    orvel::shader::Material material(
        std::make_shared<const LinkedProgram>(link(assets::vertex_shader(), assets::fragment_shader())));
    // Lookup is by exact name. `u_albedo` differs in case and fails. `u_View` exists but is not a
    // sampler, so it fails too.
    ASSERT_TRUE(material.set_texture("u_Albedo", std::make_shared<const Stub>()).has_value());
    EXPECT_EQ(material.textures().at(0).unit, 0U);
    EXPECT_FALSE(material.set_texture("u_albedo", std::make_shared<const Stub>()).has_value());
    EXPECT_FALSE(material.set_texture("u_View", std::make_shared<const Stub>()).has_value());
}

// An array of samplers is listed once, under its first element's name, with size 3. Its elements
// take units 0, 1 and 2, so the next sampler, `u_Single`, gets unit 3.
TEST_F(ShaderGl, SamplersGetConsecutiveUnitsInEnumerationOrder) {
    const LinkedProgram program = link(plain_vertex, R"(#version 420 core
uniform sampler2D u_Layers[3];
uniform sampler2D u_Single;
out vec4 color;
void main() {
    color = texture(u_Layers[0], vec2(0.0)) + texture(u_Layers[1], vec2(0.0))
          + texture(u_Layers[2], vec2(0.0)) + texture(u_Single, vec2(0.0));
}
)");
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> samplers;
    for (const auto& uniform : program.known_uniforms()) samplers.emplace_back(uniform.name, uniform.texture_unit);
    EXPECT_EQ(samplers, (std::vector<std::pair<std::string, std::optional<std::uint32_t>>>{{"u_Layers[0]", 0U},
                                                                                           {"u_Single", 3U}}));
    EXPECT_EQ(program.known_uniforms().at(0).size, 3);
    EXPECT_EQ(uniform_value(program, "u_Layers[0]"), 0);
    EXPECT_EQ(uniform_value(program, "u_Layers[1]"), 1);
    EXPECT_EQ(uniform_value(program, "u_Layers[2]"), 2);
    EXPECT_EQ(uniform_value(program, "u_Single"), 3);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// The shader asks for binding 3, yet after linking the block reports binding 0.
TEST_F(ShaderGl, TheFrameDataBlockIsMovedToBindingPointZero) {
    const LinkedProgram program = link(R"(#version 420 core
layout(std140, binding = 3) uniform FrameData { mat4 u_ViewProjection; };
in vec3 a_Position;
void main() { gl_Position = u_ViewProjection * vec4(a_Position, 1.0); }
)",
                                       "#version 420 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    const unsigned id = program.program().id();
    const unsigned index = orvel::gl().GetUniformBlockIndex(id, "FrameData");
    int binding = -1;
    // `uniform_block_binding` names the `GL_UNIFORM_BLOCK_BINDING` query. `binding` starts at -1,
    // so a query that writes nothing fails the check below.
    orvel::testing::test_gl().GetActiveUniformBlockiv(id, index, uniform_block_binding, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// With no uniform block, a plain uniform is listed with its type and a real location.
TEST_F(ShaderGl, AProgramWithoutTheBlockIntrospectsNormally) {
    const LinkedProgram program = link(plain_vertex, R"(#version 420 core
uniform vec4 u_Tint;
out vec4 color;
void main() { color = u_Tint; }
)");
    ASSERT_EQ(program.known_uniforms().size(), 1U);
    EXPECT_EQ(program.known_uniforms()[0].value_type, UniformType::Vec4);
    EXPECT_GE(program.known_uniforms()[0].location, 0);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// The fragment shader uses a variable it never declares, so compilation fails and the compile log
// names it.
TEST_F(ShaderGl, ACompileFailureReturnsTheLogAndLeavesNothingBehind) {
    const auto program = ShaderSource()
                             .attach(ShaderStage::Vertex, plain_vertex)
                             .attach(ShaderStage::Fragment, "#version 420 core\nvoid main() { undeclared = 1; }\n")
                             .link();
    ASSERT_FALSE(program.has_value());
    const auto* error = std::get_if<ShaderSourceError::CompileError>(&program.error().kind);
    ASSERT_NE(error, nullptr) << describe(program.error());
    EXPECT_THAT(error->message, ::testing::HasSubstr("undeclared"));
    // GL counts the terminating NUL in a log's length; the message must not carry that NUL.
    EXPECT_FALSE(error->message.ends_with('\0'));
    // The shader object that did compile must be deleted along with the failed one.
    expect_no_gl_objects();
}

TEST_F(ShaderGl, ALinkFailureLeavesNothingBehind) {
    const auto program = ShaderSource()
                             .attach(ShaderStage::Vertex, plain_vertex)
                             .attach(ShaderStage::Fragment, R"(#version 420 core
vec4 defined_nowhere();
out vec4 color;
void main() { color = defined_nowhere(); }
)")
                             .link();
    ASSERT_FALSE(program.has_value());
    // The link error carries nothing beyond its kind, so it compares equal to an empty
    // `LinkError`.
    EXPECT_EQ(program.error(), ShaderSourceError{ShaderSourceError::LinkError{}});
    expect_no_gl_objects();
}

// The program is valid while `program` is in scope and gone once the scope ends.
TEST_F(ShaderGl, DroppingTheLinkedProgramDeletesIt) {
    unsigned id = 0;
    {
        const LinkedProgram program =
            link(plain_vertex, "#version 420 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
        id = program.program().id();
        ASSERT_TRUE(orvel::testing::test_gl().IsProgram(id));
    }
    expect_no_gl_objects();
}

TEST_F(ShaderGl, ACubeMapArraySamplerCannotBeIntrospected) {
    // The child runs this test again from the start, with its own context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Introspecting a cube-map-array sampler is expected to end fatally, with this message, rather
    // than return an error.
    ORVEL_EXPECT_FATAL((void)ShaderSource()
                           .attach(ShaderStage::Vertex, plain_vertex)
                           .attach(ShaderStage::Fragment, R"(#version 420 core
#extension GL_ARB_texture_cube_map_array : require
uniform samplerCubeArray u_Sky;
out vec4 color;
void main() { color = texture(u_Sky, vec4(1.0)); }
)")
                           .link(),
                       "invalid value for uniform type");
}

} // namespace
