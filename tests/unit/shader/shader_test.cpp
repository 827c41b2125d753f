/*
 * Drives ShaderSource::link against the recording FakeGl and checks three things: the exact GL
 * call sequence, the error it returns, and what it deletes on each way out. Each test builds a
 * fresh fake and scripts its answers with compiles and links. Anything left unscripted reads back
 * as 0, so that stage fails to compile or that program fails to link. link is then called, and
 * fake.calls, shader_sources and shader_logs are read back. Shader moves and the text form of
 * ShaderSourceError are checked directly, without linking.
 */
#include "core/trace.hpp"
#include "shader/shader.hpp"
#include "support/fake_gl.hpp"
#include "support/span_log.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::shader::Shader;
using orvel::shader::ShaderSource;
using orvel::shader::ShaderSourceError;
using orvel::shader::ShaderStage;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr unsigned compile_status = GL_COMPILE_STATUS;
constexpr unsigned link_status = GL_LINK_STATUS;
constexpr unsigned info_log_length = GL_INFO_LOG_LENGTH;
constexpr unsigned invalid_index = GL_INVALID_INDEX;

// With the fake's names, link creates vertex shader 1, fragment shader 2
// and program 3.
void compiles(FakeGl& fake, unsigned shader) { fake.shader_params[{shader, compile_status}] = 1; }
void links(FakeGl& fake, unsigned program) { fake.program_params[{program, link_status}] = 1; }

// With this builder, link creates the vertex shader first (name 1) and the fragment shader second
// (name 2), as the call list in the link test shows.
ShaderSource both_stages() {
    return ShaderSource().attach(ShaderStage::Vertex, "vertex text").attach(ShaderStage::Fragment, "fragment text");
}

// Each stage's text is compiled by a shader object of that stage's GL type:
// alone, and beside the other stage, where a swap of the two types shows.
TEST(ShaderStage, EachTextIsCompiledAsAShaderOfItsOwnStage) {
    constexpr unsigned vertex_shader = GL_VERTEX_SHADER;
    constexpr unsigned fragment_shader = GL_FRAGMENT_SHADER;
    const struct {
        ShaderStage stage;
        unsigned gl_type;
    } cases[] = {{ShaderStage::Vertex, vertex_shader}, {ShaderStage::Fragment, fragment_shader}};
    // Per stage, the enum mapping is checked first. Then a one-stage link runs on a fresh fake,
    // and its first call must create a shader of that type and give it the text.
    for (const auto& c : cases) {
        const std::string type = std::to_string(c.gl_type);
        EXPECT_EQ(orvel::shader::gl_enum_of(c.stage), c.gl_type) << type;
        FakeGl fake;
        // A scripted compile only lets link get past the first stage; the checks here need just
        // the create and source calls.
        compiles(fake, 1);
        (void)ShaderSource().attach(c.stage, "only stage").link();
        ASSERT_FALSE(fake.calls.empty()) << type;
        EXPECT_EQ(fake.calls.front(), "CreateShader(" + type + ")");
        EXPECT_EQ(fake.shader_sources[1], "only stage") << type;
    }

    FakeGl fake;
    compiles(fake, 1);
    compiles(fake, 2);
    (void)both_stages().link();
    // The fake names shaders 1, 2, ... in the order they are created.
    std::map<std::string, std::string> text_by_type;
    // name counts CreateShader calls, so the nth create is paired with the text the fake stored
    // for shader n.
    unsigned name = 0;
    for (const auto& call : fake.calls) {
        if (call.starts_with("CreateShader(")) text_by_type[call] = fake.shader_sources[++name];
    }
    // std::map keeps its pairs sorted by key text, so the expected order is that sort order, not
    // creation order. If the two types were swapped, each text would pair with the other create.
    EXPECT_THAT(text_by_type,
                ElementsAre(::testing::Pair("CreateShader(" + std::to_string(fragment_shader) + ")", "fragment text"),
                            ::testing::Pair("CreateShader(" + std::to_string(vertex_shader) + ")", "vertex text")));
}

TEST(ShaderSource, AttachKeepsTheLastTextPerStageWithoutTouchingGl) {
    FakeGl fake;
    const ShaderSource source =
        ShaderSource().attach(ShaderStage::Fragment, "first").attach(ShaderStage::Fragment, "second");
    EXPECT_EQ(source.source(ShaderStage::Fragment), "second");
    EXPECT_FALSE(source.source(ShaderStage::Vertex).has_value());
    EXPECT_THAT(fake.calls, IsEmpty());
}

TEST(ShaderSource, LinkCompilesAttachesBindsInputsLinksAndIntrospects) {
    FakeGl fake;
    compiles(fake, 1);
    compiles(fake, 2);
    links(fake, 3);
    // Scripted as absent; the block lookup still ends the successful sequence.
    fake.uniform_block_indices["FrameData"] = invalid_index;

    {
        auto program = both_stages().link();
        ASSERT_TRUE(program.has_value()) << describe(program.error());
        EXPECT_EQ(program->program().id(), 3U);
        // Each shader is deleted right after it is attached, leaving the program as the only
        // holder. The five attribute locations are bound before LinkProgram, since GL applies such
        // bindings at the next link.
        EXPECT_THAT(fake.calls,
                    ElementsAre("CreateShader(35633)", "ShaderSource(1, 1, ptr, null)", "CompileShader(1)",
                                "GetShaderiv(1, 35713, ptr)", "CreateShader(35632)", "ShaderSource(2, 1, ptr, null)",
                                "CompileShader(2)", "GetShaderiv(2, 35713, ptr)", "CreateProgram()",
                                "AttachShader(3, 1)", "DeleteShader(1)", "AttachShader(3, 2)", "DeleteShader(2)",
                                "BindAttribLocation(3, 0, \"a_Position\")", "BindAttribLocation(3, 1, \"a_Normal\")",
                                "BindAttribLocation(3, 2, \"a_Texcoord0\")", "BindAttribLocation(3, 3, \"a_Color\")",
                                "BindAttribLocation(3, 4, \"a_ModelMatrix\")", "LinkProgram(3)",
                                "GetProgramiv(3, 35714, ptr)", "GetError()", "GetProgramiv(3, 35721, ptr)",
                                "GetProgramiv(3, 35718, ptr)", "GetUniformBlockIndex(3, \"FrameData\")"));
        EXPECT_EQ(fake.shader_sources[1], "vertex text");
        EXPECT_EQ(fake.shader_sources[2], "fragment text");
        // Cleared so that what remains after the block is only what the returned program's
        // destructor issues.
        fake.calls.clear();
    }
    EXPECT_THAT(fake.calls, ElementsAre("DeleteProgram(3)"));
}

TEST(ShaderSource, ACompileFailureReturnsTheLogAndDeletesEveryStageMadeSoFar) {
    FakeGl fake;
    compiles(fake, 1);
    const std::string log = "0:3(1): error: syntax error, unexpected '}'\n";
    // The log is 44 characters, so the scripted length of 45 counts the terminator, and that is
    // the size GetShaderInfoLog is asked for.
    fake.shader_params[{2, info_log_length}] = static_cast<int>(log.size() + 1);
    fake.shader_logs[2] = log;

    const auto program = both_stages().link();

    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error(), ShaderSourceError{ShaderSourceError::CompileError{log}});
    // The failing shader's log is read, then the shaders are deleted newest first; no program is
    // ever created.
    const std::vector<std::string> tail(fake.calls.end() - 4, fake.calls.end());
    EXPECT_THAT(tail, ElementsAre("GetShaderiv(2, 35716, ptr)", "GetShaderInfoLog(2, 45, null, ptr)", "DeleteShader(2)",
                                  "DeleteShader(1)"));
    EXPECT_THAT(fake.calls, ::testing::Not(::testing::Contains("CreateProgram()")));
}

TEST(ShaderSource, AnEmptyCompilerLogGivesAFixedMessage) {
    FakeGl fake;
    // Nothing is scripted, so compile status and log length both read 0. No log is fetched and the
    // fixed message is returned instead.
    const auto program = ShaderSource().attach(ShaderStage::Vertex, "broken").link();
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error(), ShaderSourceError{ShaderSourceError::CompileError{"Error message not available"}});
    EXPECT_THAT(fake.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("GetShaderInfoLog"))));
    EXPECT_EQ(fake.calls.back(), "DeleteShader(1)");
}

TEST(ShaderSource, ALinkFailureDeletesTheProgramWithoutIntrospecting) {
    FakeGl fake;
    compiles(fake, 1);
    compiles(fake, 2);

    // Both stages compile but no link status is scripted. The program is deleted right after its
    // status is read, with no GetError or introspection, and the shaders were already deleted at
    // attach.
    const auto program = both_stages().link();

    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error(), ShaderSourceError{ShaderSourceError::LinkError{}});
    const std::vector<std::string> tail(fake.calls.end() - 3, fake.calls.end());
    EXPECT_THAT(tail, ElementsAre("LinkProgram(3)", "GetProgramiv(3, 35714, ptr)", "DeleteProgram(3)"));
    EXPECT_THAT(fake.calls, ::testing::Contains("DeleteShader(1)"));
    EXPECT_THAT(fake.calls, ::testing::Contains("DeleteShader(2)"));
}

TEST(ShaderSource, StagesWithoutTextAreLeftOutAndTheLinkStatusDecides) {
    const struct {
        const char* what;
        ShaderSource source;
        std::vector<std::string> creates;
        unsigned program;
        bool link_ok;
    } cases[] = {
        {"empty builder that links", ShaderSource(), {}, 1, true},
        {"empty builder that does not link", ShaderSource(), {}, 1, false},
        {"fragment only", ShaderSource().attach(ShaderStage::Fragment, "f"), {"CreateShader(35632)"}, 2, true},
    };
    // With no stages the program takes name 1, with one stage name 2. Attribute binding and
    // LinkProgram happen even with nothing attached. The last call is DeleteProgram both when link
    // fails and when the returned program dies at the end of the link statement.
    for (const auto& c : cases) {
        FakeGl fake;
        compiles(fake, 1);
        if (c.link_ok) links(fake, c.program);
        fake.uniform_block_indices["FrameData"] = invalid_index;

        const bool linked = ShaderSource(c.source).link().has_value();

        EXPECT_EQ(linked, c.link_ok) << c.what;
        std::vector<std::string> creates;
        for (const auto& call : fake.calls) {
            if (call.starts_with("CreateShader")) creates.push_back(call);
        }
        EXPECT_EQ(creates, c.creates) << c.what;
        const std::string program = std::to_string(c.program);
        EXPECT_THAT(fake.calls, ::testing::Contains("BindAttribLocation(" + program + ", 4, \"a_ModelMatrix\")"))
            << c.what;
        EXPECT_THAT(fake.calls, ::testing::Contains("LinkProgram(" + program + ")")) << c.what;
        EXPECT_EQ(fake.calls.back(), "DeleteProgram(" + program + ")") << c.what << ": nothing leaks";
    }
}

TEST(ShaderSource, TextWithANulByteIsHandedOverEmpty) {
    FakeGl fake;
    (void)ShaderSource().attach(ShaderStage::Vertex, std::string_view("void\0main", 9)).link();
    EXPECT_EQ(fake.shader_sources[1], "");
}

TEST(ShaderSource, LinkRunsInsideItsSpanOnEveryWayOut) {
    // With compile_ok false nothing is scripted, so link fails at the first stage; the span must
    // still open and close exactly once.
    for (const bool compile_ok : {true, false}) {
        FakeGl fake;
        if (compile_ok) {
            compiles(fake, 1);
            compiles(fake, 2);
            links(fake, 3);
        }
        std::vector<std::string> spans;
        bool linked = false;
        {
            const orvel::testing::SpanLog log(spans);
            linked = both_stages().link().has_value();
        }
        EXPECT_EQ(linked, compile_ok);
        EXPECT_THAT(spans, ElementsAre("enter orvel::shader::shader link", "exit orvel::shader::shader link"));
    }
}

TEST(Shader, MovesHandOverTheNameAndEmptyTheSource) {
    FakeGl fake;
    {
        // Shaders built from bare names issue no GL call until one is deleted.
        Shader first(4);
        Shader second(9);
        Shader moved(std::move(first));
        EXPECT_EQ(moved.id(), 4U);
        EXPECT_EQ(first.id(), 0U);
        EXPECT_THAT(fake.calls, IsEmpty());
        // Move assignment deletes the target's own name 9 before taking 4.
        second = std::move(moved);
        EXPECT_THAT(fake.calls, ElementsAre("DeleteShader(9)"));
        EXPECT_EQ(second.id(), 4U);
        EXPECT_EQ(moved.id(), 0U);
    }
    // At scope end only name 4 is deleted: the moved-from shaders hold 0 and issue nothing.
    EXPECT_THAT(fake.calls, ElementsAre("DeleteShader(9)", "DeleteShader(4)"));
}

TEST(ShaderSourceError, DescribesItselfByAlternative) {
    const struct {
        ShaderSourceError error;
        const char* text;
    } cases[] = {
        {{ShaderSourceError::MalformedCode{}}, "MalformedCode"},
        {{ShaderSourceError::LinkError{}}, "LinkError"},
        {{ShaderSourceError::CompileError{"0:1(1): error: \"x\" undeclared\n"}},
         "CompileError(\"0:1(1): error: \\\"x\\\" undeclared\\n\")"},
        {{ShaderSourceError::CompileError{"Error message not available"}},
         "CompileError(\"Error message not available\")"},
    };
    // A CompileError's log is quoted, with embedded quotes and newlines escaped, so the
    // description stays on one line.
    for (const auto& c : cases) EXPECT_EQ(describe(c.error), c.text);
}

} // namespace
