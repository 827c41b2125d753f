#include "core/text_form.hpp"
#include "shader/program.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::shader::AttribEntry;
using orvel::shader::AttribInput;
using orvel::shader::AttribType;
using orvel::shader::LinkedProgram;
using orvel::shader::Program;
using orvel::shader::UniformEntry;
using orvel::shader::UniformType;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr unsigned invalid_index = 0xFFFFFFFF;
constexpr unsigned invalid_operation = 0x0502;

TEST(AttribType, TableOfNamesTokensAndComponents) {
    const struct {
        const char* name;
        unsigned token;
        unsigned components;
    } rows[] = {
        {"Float", 0x1406, 1},   {"Vec2", 0x8B50, 2},     {"Vec3", 0x8B51, 3},    {"Vec4", 0x8B52, 4},
        {"Mat2", 0x8B5A, 4},    {"Mat3", 0x8B5B, 9},     {"Mat4", 0x8B5C, 16},   {"Mat2x3", 0x8B65, 6},
        {"Mat2x4", 0x8B66, 8},  {"Mat3x2", 0x8B67, 6},   {"Mat3x4", 0x8B68, 12}, {"Mat4x2", 0x8B69, 8},
        {"Mat4x3", 0x8B6A, 12}, {"Int", 0x1404, 1},      {"IVec2", 0x8B53, 2},   {"IVec3", 0x8B54, 3},
        {"IVec4", 0x8B55, 4},   {"UInt", 0x1405, 1},     {"UVec2", 0x8DC6, 2},   {"UVec3", 0x8DC7, 3},
        {"UVec4", 0x8DC8, 4},   {"Double", 0x140A, 1},   {"DVec2", 0x8FFC, 2},   {"DVec3", 0x8FFD, 3},
        {"DVec4", 0x8FFE, 4},   {"DMat2", 0x8F46, 4},    {"DMat3", 0x8F47, 9},   {"DMat4", 0x8F48, 16},
        {"DMat2x3", 0x8F49, 6}, {"DMat2x4", 0x8F4A, 8},  {"DMat3x2", 0x8F4B, 6}, {"DMat3x4", 0x8F4C, 12},
        {"DMat4x2", 0x8F4D, 8}, {"DMat4x3", 0x8F4E, 12},
    };
    static_assert(std::size(rows) == orvel::shader::attrib_type_count);
    static_assert(sizeof(AttribType) == 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto type = static_cast<AttribType>(i);
        EXPECT_EQ(text_name(type), rows[i].name) << i;
        EXPECT_EQ(gl_enum_of(type), rows[i].token) << rows[i].name;
        EXPECT_EQ(components(type), rows[i].components) << rows[i].name;
        EXPECT_EQ(orvel::shader::attrib_type_from_gl(rows[i].token), type) << rows[i].name;
    }
    for (const unsigned other : {0x1400U, 0x1401U, 0x8B56U, 0x8B5EU, 0U}) {
        EXPECT_FALSE(orvel::shader::attrib_type_from_gl(other).has_value()) << other;
    }
}

TEST(UniformType, TableOfNamesAndTokens) {
    const struct {
        const char* name;
        unsigned token;
    } rows[] = {
        {"Float", 0x1406},
        {"Vec2", 0x8B50},
        {"Vec3", 0x8B51},
        {"Vec4", 0x8B52},
        {"Double", 0x140A},
        {"DVec2", 0x8FFC},
        {"DVec3", 0x8FFD},
        {"DVec4", 0x8FFE},
        {"Int", 0x1404},
        {"IVec2", 0x8B53},
        {"IVec3", 0x8B54},
        {"IVec4", 0x8B55},
        {"UInt", 0x1405},
        {"UVec2", 0x8DC6},
        {"UVec3", 0x8DC7},
        {"UVec4", 0x8DC8},
        {"Bool", 0x8B56},
        {"BVec2", 0x8B57},
        {"BVec3", 0x8B58},
        {"BVec4", 0x8B59},
        {"Mat2", 0x8B5A},
        {"Mat3", 0x8B5B},
        {"Mat4", 0x8B5C},
        {"Mat2x3", 0x8B65},
        {"Mat2x4", 0x8B66},
        {"Mat3x2", 0x8B67},
        {"Mat3x4", 0x8B68},
        {"Mat4x2", 0x8B69},
        {"Mat4x3", 0x8B6A},
        {"DMat2", 0x8F46},
        {"DMat3", 0x8F47},
        {"DMat4", 0x8F48},
        {"DMat2x3", 0x8F49},
        {"DMat2x4", 0x8F4A},
        {"DMat3x2", 0x8F4B},
        {"DMat3x4", 0x8F4C},
        {"DMat4x2", 0x8F4D},
        {"DMat4x3", 0x8F4E},
        {"Sampler1D", 0x8B5D},
        {"Sampler2D", 0x8B5E},
        {"Sampler3D", 0x8B5F},
        {"SamplerCube", 0x8B60},
        {"Sampler1DShadow", 0x8B61},
        {"Sampler2DShadow", 0x8B62},
        {"Sampler1DArray", 0x8DC0},
        {"Sampler2DArray", 0x8DC1},
        {"Sampler1DArrayShadow", 0x8DC3},
        {"Sampler2DArrayShadow", 0x8DC4},
        {"Sampler2DMS", 0x9108},
        {"Sampler2DMSArray", 0x910B},
        {"SamplerCubeShadow", 0x8DC5},
        {"SamplerBuffer", 0x8DC2},
        {"Sampler2DRect", 0x8B63},
        {"Sampler2DRectShadow", 0x8B64},
        {"ISampler1D", 0x8DC9},
        {"ISampler2D", 0x8DCA},
        {"ISampler3D", 0x8DCB},
        {"ISamplerCube", 0x8DCC},
        {"ISampler1DArray", 0x8DCE},
        {"ISampler2DArray", 0x8DCF},
        {"ISampler2DMS", 0x9109},
        {"ISampler2DMSArray", 0x910C},
        {"ISamplerBuffer", 0x8DD0},
        {"ISampler2DRect", 0x8DCD},
        {"USampler1D", 0x8DD1},
        {"USampler2D", 0x8DD2},
        {"USampler3D", 0x8DD3},
        {"USamplerCube", 0x8DD4},
        {"USampler1DArray", 0x8DD6},
        {"USampler2DArray", 0x8DD7},
        {"USampler2DMS", 0x910A},
        {"USampler2DMSArray", 0x910D},
        {"USamplerBuffer", 0x8DD8},
        {"USampler2DRect", 0x8DD5},
        {"Image1D", 0x904C},
        {"Image2D", 0x904D},
        {"Image3D", 0x904E},
        {"Image2DRect", 0x904F},
        {"ImageCube", 0x9050},
        {"ImageBuffer", 0x9051},
        {"Image1DArray", 0x9052},
        {"Image2DArray", 0x9053},
        {"Image2DMS", 0x9055},
        {"Image2DMSArray", 0x9056},
        {"IImage1D", 0x9057},
        {"IImage2D", 0x9058},
        {"IImage3D", 0x9059},
        {"IImage2DRect", 0x905A},
        {"IImageCube", 0x905B},
        {"IImageBuffer", 0x905C},
        {"IImage1DArray", 0x905D},
        {"IImage2DArray", 0x905E},
        {"IImage2DMS", 0x9060},
        {"IImage2DMSArray", 0x9061},
        {"UImage1D", 0x9062},
        {"UImage2D", 0x9063},
        {"UImage3D", 0x9064},
        {"UImage2DRect", 0x9065},
        {"UImageCube", 0x9066},
        {"UImageBuffer", 0x9067},
        {"UImage1DArray", 0x9068},
        {"UImage2DArray", 0x9069},
        {"UImage2DMS", 0x906B},
        {"UImage2DMSArray", 0x906C},
        {"AtomicUInt", 0x92DB},
    };
    static_assert(std::size(rows) == orvel::shader::uniform_type_count);
    static_assert(sizeof(UniformType) == 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto type = static_cast<UniformType>(i);
        EXPECT_EQ(text_name(type), rows[i].name) << i;
        EXPECT_EQ(gl_enum_of(type), rows[i].token) << rows[i].name;
        EXPECT_EQ(orvel::shader::uniform_type_from_gl(rows[i].token), type) << rows[i].name;
        EXPECT_EQ(orvel::shader::is_sampler(type), i >= 38 && i <= 73) << rows[i].name;
    }
    // Cube-map-array samplers and images, and a non-type, convert to nothing.
    for (const unsigned other : {0x900CU, 0x900DU, 0x900EU, 0x900FU, 0x9054U, 0x905FU, 0x906AU, 0x1400U}) {
        EXPECT_FALSE(orvel::shader::uniform_type_from_gl(other).has_value()) << std::hex << other;
    }
}

TEST(AttribInput, FixedNamesLocationsAndColumns) {
    const struct {
        AttribInput input;
        const char* name;
        const char* attribute;
        AttribType column;
        unsigned locations;
    } rows[] = {
        {AttribInput::Position, "Position", "a_Position", AttribType::Vec3, 1},
        {AttribInput::Normal, "Normal", "a_Normal", AttribType::Vec3, 1},
        {AttribInput::Texcoord0, "Texcoord0", "a_Texcoord0", AttribType::Vec2, 1},
        {AttribInput::Color, "Color", "a_Color", AttribType::Vec4, 1},
        {AttribInput::ModelMatrix, "ModelMatrix", "a_ModelMatrix", AttribType::Vec4, 4},
    };
    static_assert(std::size(rows) == orvel::shader::all_attrib_inputs.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(orvel::shader::all_attrib_inputs[i], row.input);
        EXPECT_EQ(orvel::shader::location(row.input), i);
        EXPECT_EQ(text_name(row.input), row.name);
        EXPECT_EQ(orvel::shader::attribute_name(row.input), row.attribute);
        EXPECT_EQ(orvel::shader::column_type(row.input), row.column);
        EXPECT_EQ(orvel::shader::location_count(row.input), row.locations);
        EXPECT_EQ(orvel::shader::attrib_input_from_name(row.attribute), row.input);
    }
    for (const char* other : {"a_position", "A_Position", "a_Position ", "a_Position[0]", "", "u_Albedo"}) {
        EXPECT_FALSE(orvel::shader::attrib_input_from_name(other).has_value()) << other;
    }
}

TEST(LinkedProgram, IntrospectionIssuesItsQueriesInOrder) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, 0x8B51}, {"a_Normal", 1, 0x8B51}};
    fake.active_uniforms = {{"u_Albedo", 1, 0x8B5E}};
    fake.uniform_locations["u_Albedo"] = 6;
    fake.uniform_block_indices["FrameData"] = 2;

    const LinkedProgram program = LinkedProgram::create(Program(5));

    EXPECT_THAT(fake.calls, ElementsAre("GetProgramiv(5, 35721, ptr)", "GetProgramiv(5, 35722, ptr)",
                                        "GetActiveAttrib(5, 0, 11, ptr, ptr, ptr, ptr)", "GetError()",
                                        "GetProgramiv(5, 35722, ptr)", "GetActiveAttrib(5, 1, 11, ptr, ptr, ptr, ptr)",
                                        "GetError()", "GetProgramiv(5, 35718, ptr)", "GetProgramiv(5, 35719, ptr)",
                                        "GetActiveUniform(5, 0, 9, ptr, ptr, ptr, ptr)", "GetError()",
                                        "GetUniformLocation(5, \"u_Albedo\")", "ProgramUniform1iv(5, 6, 1, ptr)",
                                        "GetUniformBlockIndex(5, \"FrameData\")", "UniformBlockBinding(5, 2, 0)"));
    EXPECT_EQ(program.program().id(), 5U);
}

TEST(LinkedProgram, EntriesUnitsAndInputsFollowGlsEnumeration) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, 0x8B51}, {"a_position", 1, 0x8B51}, {"a_ModelMatrix", 1, 0x8B5C}};
    fake.active_uniforms = {
        {"u_View", 1, 0x8B5C},  {"u_Textures[0]", 3, 0x8B5E}, {"u_Time", 1, 0x8B52},
        {"u_Image", 1, 0x904D}, {"u_Shadow", 1, 0x8B62},      {"u_Counter", 1, 0x92DB},
    };
    fake.uniform_locations = {{"u_View", -1}, {"u_Textures[0]", 4}, {"u_Time", -1},
                              {"u_Image", 8}, {"u_Shadow", 7},      {"u_Counter", -1}};
    fake.uniform_block_indices["FrameData"] = invalid_index;

    const LinkedProgram program = LinkedProgram::create(Program(5));

    EXPECT_THAT(program.known_attribs(),
                ElementsAre(AttribEntry{"a_Position", 0, 1, AttribType::Vec3, AttribInput::Position},
                            AttribEntry{"a_position", 1, 1, AttribType::Vec3, std::nullopt},
                            AttribEntry{"a_ModelMatrix", 2, 1, AttribType::Mat4, AttribInput::ModelMatrix}));
    EXPECT_THAT(program.known_uniforms(),
                ElementsAre(UniformEntry{"u_View", -1, 1, UniformType::Mat4, std::nullopt},
                            UniformEntry{"u_Textures[0]", 4, 3, UniformType::Sampler2D, 0U},
                            UniformEntry{"u_Time", -1, 1, UniformType::Vec4, std::nullopt},
                            UniformEntry{"u_Image", 8, 1, UniformType::Image2D, std::nullopt},
                            UniformEntry{"u_Shadow", 7, 1, UniformType::Sampler2DShadow, 3U},
                            UniformEntry{"u_Counter", -1, 1, UniformType::AtomicUInt, std::nullopt}));
    // Only the samplers are written, each with its consecutive units, and
    // the program is never made current for it.
    std::vector<std::string> writes;
    for (const auto& call : fake.calls) {
        if (call.starts_with("ProgramUniform") || call.starts_with("UseProgram")) writes.push_back(call);
    }
    EXPECT_THAT(writes, ElementsAre("ProgramUniform1iv(5, 4, 3, ptr)", "ProgramUniform1iv(5, 7, 1, ptr)"));
    EXPECT_THAT(fake.uniform_int_values, ElementsAre(ElementsAre(0, 1, 2), ElementsAre(3)));
    // No "FrameData" block, no block binding.
    EXPECT_THAT(fake.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("UniformBlockBinding"))));
}

TEST(LinkedProgram, AnEntryAfterWhichGlReportsAnErrorIsLeftOut) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, 0x8B51}, {"a_Normal", 1, 0x8B51}, {"a_Color", 1, 0x8B52}};
    fake.active_uniforms = {{"u_Broken", 1, 0x8B5E}, {"u_Albedo", 1, 0x8B5E}};
    // One answer per glGetError: attributes 0, 1, 2, then uniforms 0, 1.
    fake.errors = {0, invalid_operation, 0, invalid_operation};

    const LinkedProgram program = LinkedProgram::create(Program(5));

    ASSERT_EQ(program.known_attribs().size(), 2U);
    EXPECT_EQ(program.known_attribs()[0].name, "a_Position");
    EXPECT_EQ(program.known_attribs()[1].name, "a_Color");
    EXPECT_EQ(program.known_attribs()[1].location, 2U) << "the enumeration index, not a count";
    ASSERT_EQ(program.known_uniforms().size(), 1U);
    EXPECT_EQ(program.known_uniforms()[0].name, "u_Albedo");
    EXPECT_EQ(program.known_uniforms()[0].texture_unit, 0U);
    EXPECT_THAT(fake.calls, ::testing::Not(::testing::Contains("GetUniformLocation(5, \"u_Broken\")")));
}

TEST(LinkedProgram, FindUniformMatchesNamesExactlyAndTakesTheFirst) {
    FakeGl fake;
    fake.active_uniforms = {{"u_Albedo", 1, 0x8B5E}, {"u_Time", 1, 0x8B52}, {"u_Time", 1, 0x1406}};
    const LinkedProgram program = LinkedProgram::create(Program(5));

    const UniformEntry* albedo = program.find_uniform("u_Albedo");
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(albedo->value_type, UniformType::Sampler2D);
    const UniformEntry* time = program.find_uniform("u_Time");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->value_type, UniformType::Vec4);
    EXPECT_EQ(program.find_uniform("u_albedo"), nullptr);
    EXPECT_EQ(program.find_uniform("u_Albedo "), nullptr);
    EXPECT_EQ(program.find_uniform(""), nullptr);
}

TEST(LinkedProgram, UnknownTypesAndNegativeCountsAreFatal) {
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.active_attribs.push_back({"a_Bytes", 1, 0x1400});
            (void)LinkedProgram::create(Program(5));
        },
        "invalid value for attrib type");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.active_uniforms.push_back({"u_Sky", 1, 0x900C});
            (void)LinkedProgram::create(Program(5));
        },
        "invalid value for uniform type");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.program_params.emplace(std::pair(5U, 0x8B89U), -1);
            (void)LinkedProgram::create(Program(5));
        },
        "negative count of active attributes");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.program_params.emplace(std::pair(5U, 0x8B86U), -3);
            (void)LinkedProgram::create(Program(5));
        },
        "negative count of active uniforms");
}

TEST(LinkedProgram, PrintsAsAMultiLineRecord) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, 0x8B51}, {"a_Extra", 2, 0x8B50}};
    fake.active_uniforms = {{"u_Albedo", 1, 0x8B5E}, {"u_View", 1, 0x8B5C}};
    fake.uniform_locations = {{"u_Albedo", 0}, {"u_View", -1}};
    const LinkedProgram program = LinkedProgram::create(Program(3));

    EXPECT_EQ(orvel::text_form::render(program), "LinkedProgram {\n"
                                                 "    program: Program(\n"
                                                 "        3,\n"
                                                 "    ),\n"
                                                 "    known_uniforms: [\n"
                                                 "        UniformEntry {\n"
                                                 "            name: \"u_Albedo\",\n"
                                                 "            location: 0,\n"
                                                 "            size: 1,\n"
                                                 "            value_type: Sampler2D,\n"
                                                 "            texture_unit: Some(\n"
                                                 "                0,\n"
                                                 "            ),\n"
                                                 "        },\n"
                                                 "        UniformEntry {\n"
                                                 "            name: \"u_View\",\n"
                                                 "            location: -1,\n"
                                                 "            size: 1,\n"
                                                 "            value_type: Mat4,\n"
                                                 "            texture_unit: None,\n"
                                                 "        },\n"
                                                 "    ],\n"
                                                 "    known_attribs: [\n"
                                                 "        AttribEntry {\n"
                                                 "            name: \"a_Position\",\n"
                                                 "            location: 0,\n"
                                                 "            size: 1,\n"
                                                 "            value_type: Vec3,\n"
                                                 "            input: Some(\n"
                                                 "                Position,\n"
                                                 "            ),\n"
                                                 "        },\n"
                                                 "        AttribEntry {\n"
                                                 "            name: \"a_Extra\",\n"
                                                 "            location: 1,\n"
                                                 "            size: 2,\n"
                                                 "            value_type: Vec2,\n"
                                                 "            input: None,\n"
                                                 "        },\n"
                                                 "    ],\n"
                                                 "}");
}

TEST(Program, BindsAttribLocationsWithATerminatedCopyOfTheName) {
    FakeGl fake;
    const Program program(4);
    program.bind_attrib_location("a_Normal", 1);
    program.bind_attrib_location(std::string_view("a_\0Normal", 9), 2);
    EXPECT_THAT(fake.calls, ElementsAre("BindAttribLocation(4, 1, \"a_Normal\")", "BindAttribLocation(4, 2, \"\")"));
}

TEST(Program, MovesHandOverTheNameAndEmptyTheSource) {
    FakeGl fake;
    {
        Program first(4);
        Program second(9);
        Program moved(std::move(first));
        EXPECT_EQ(moved.id(), 4U);
        EXPECT_EQ(first.id(), 0U);
        EXPECT_THAT(fake.calls, IsEmpty());
        second = std::move(moved);
        EXPECT_THAT(fake.calls, ElementsAre("DeleteProgram(9)"));
        EXPECT_EQ(moved.id(), 0U);

        // A linked program carries its owner along when it moves.
        LinkedProgram linked = LinkedProgram::create(std::move(second));
        fake.calls.clear();
        const LinkedProgram kept(std::move(linked));
        EXPECT_EQ(kept.program().id(), 4U);
        EXPECT_EQ(linked.program().id(), 0U);
    }
    EXPECT_THAT(fake.calls, ElementsAre("DeleteProgram(4)"));
}

} // namespace
