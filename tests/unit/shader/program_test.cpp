#include "core/text_form.hpp"
#include "shader/program.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <initializer_list>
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

TEST(AttribType, TableOfNamesTokensAndComponents) {
    const struct {
        AttribType type;
        const char* name;
        unsigned token;
        unsigned components;
    } rows[] = {
        {AttribType::Float, "Float", GL_FLOAT, 1},
        {AttribType::Vec2, "Vec2", GL_FLOAT_VEC2, 2},
        {AttribType::Vec3, "Vec3", GL_FLOAT_VEC3, 3},
        {AttribType::Vec4, "Vec4", GL_FLOAT_VEC4, 4},
        {AttribType::Mat2, "Mat2", GL_FLOAT_MAT2, 4},
        {AttribType::Mat3, "Mat3", GL_FLOAT_MAT3, 9},
        {AttribType::Mat4, "Mat4", GL_FLOAT_MAT4, 16},
        {AttribType::Mat2x3, "Mat2x3", GL_FLOAT_MAT2x3, 6},
        {AttribType::Mat2x4, "Mat2x4", GL_FLOAT_MAT2x4, 8},
        {AttribType::Mat3x2, "Mat3x2", GL_FLOAT_MAT3x2, 6},
        {AttribType::Mat3x4, "Mat3x4", GL_FLOAT_MAT3x4, 12},
        {AttribType::Mat4x2, "Mat4x2", GL_FLOAT_MAT4x2, 8},
        {AttribType::Mat4x3, "Mat4x3", GL_FLOAT_MAT4x3, 12},
        {AttribType::Int, "Int", GL_INT, 1},
        {AttribType::IVec2, "IVec2", GL_INT_VEC2, 2},
        {AttribType::IVec3, "IVec3", GL_INT_VEC3, 3},
        {AttribType::IVec4, "IVec4", GL_INT_VEC4, 4},
        {AttribType::UInt, "UInt", GL_UNSIGNED_INT, 1},
        {AttribType::UVec2, "UVec2", GL_UNSIGNED_INT_VEC2, 2},
        {AttribType::UVec3, "UVec3", GL_UNSIGNED_INT_VEC3, 3},
        {AttribType::UVec4, "UVec4", GL_UNSIGNED_INT_VEC4, 4},
        {AttribType::Double, "Double", GL_DOUBLE, 1},
        {AttribType::DVec2, "DVec2", GL_DOUBLE_VEC2, 2},
        {AttribType::DVec3, "DVec3", GL_DOUBLE_VEC3, 3},
        {AttribType::DVec4, "DVec4", GL_DOUBLE_VEC4, 4},
        {AttribType::DMat2, "DMat2", GL_DOUBLE_MAT2, 4},
        {AttribType::DMat3, "DMat3", GL_DOUBLE_MAT3, 9},
        {AttribType::DMat4, "DMat4", GL_DOUBLE_MAT4, 16},
        {AttribType::DMat2x3, "DMat2x3", GL_DOUBLE_MAT2x3, 6},
        {AttribType::DMat2x4, "DMat2x4", GL_DOUBLE_MAT2x4, 8},
        {AttribType::DMat3x2, "DMat3x2", GL_DOUBLE_MAT3x2, 6},
        {AttribType::DMat3x4, "DMat3x4", GL_DOUBLE_MAT3x4, 12},
        {AttribType::DMat4x2, "DMat4x2", GL_DOUBLE_MAT4x2, 8},
        {AttribType::DMat4x3, "DMat4x3", GL_DOUBLE_MAT4x3, 12},
    };
    static_assert(std::size(rows) == orvel::shader::attrib_type_count);
    static_assert(sizeof(AttribType) == 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const AttribType type = rows[i].type;
        EXPECT_EQ(static_cast<std::size_t>(type), i) << "declaration order: " << rows[i].name;
        EXPECT_EQ(text_name(type), rows[i].name) << i;
        EXPECT_EQ(gl_enum_of(type), rows[i].token) << rows[i].name;
        EXPECT_EQ(components(type), rows[i].components) << rows[i].name;
        EXPECT_EQ(orvel::shader::attrib_type_from_gl(rows[i].token), type) << rows[i].name;
    }
    for (const unsigned other : std::initializer_list<unsigned>{GL_BYTE, GL_UNSIGNED_BYTE, GL_BOOL, GL_SAMPLER_2D, 0}) {
        EXPECT_FALSE(orvel::shader::attrib_type_from_gl(other).has_value()) << other;
    }
}

TEST(UniformType, TableOfNamesAndTokens) {
    const struct {
        UniformType type;
        const char* name;
        unsigned token;
    } rows[] = {
        {UniformType::Float, "Float", GL_FLOAT},
        {UniformType::Vec2, "Vec2", GL_FLOAT_VEC2},
        {UniformType::Vec3, "Vec3", GL_FLOAT_VEC3},
        {UniformType::Vec4, "Vec4", GL_FLOAT_VEC4},
        {UniformType::Double, "Double", GL_DOUBLE},
        {UniformType::DVec2, "DVec2", GL_DOUBLE_VEC2},
        {UniformType::DVec3, "DVec3", GL_DOUBLE_VEC3},
        {UniformType::DVec4, "DVec4", GL_DOUBLE_VEC4},
        {UniformType::Int, "Int", GL_INT},
        {UniformType::IVec2, "IVec2", GL_INT_VEC2},
        {UniformType::IVec3, "IVec3", GL_INT_VEC3},
        {UniformType::IVec4, "IVec4", GL_INT_VEC4},
        {UniformType::UInt, "UInt", GL_UNSIGNED_INT},
        {UniformType::UVec2, "UVec2", GL_UNSIGNED_INT_VEC2},
        {UniformType::UVec3, "UVec3", GL_UNSIGNED_INT_VEC3},
        {UniformType::UVec4, "UVec4", GL_UNSIGNED_INT_VEC4},
        {UniformType::Bool, "Bool", GL_BOOL},
        {UniformType::BVec2, "BVec2", GL_BOOL_VEC2},
        {UniformType::BVec3, "BVec3", GL_BOOL_VEC3},
        {UniformType::BVec4, "BVec4", GL_BOOL_VEC4},
        {UniformType::Mat2, "Mat2", GL_FLOAT_MAT2},
        {UniformType::Mat3, "Mat3", GL_FLOAT_MAT3},
        {UniformType::Mat4, "Mat4", GL_FLOAT_MAT4},
        {UniformType::Mat2x3, "Mat2x3", GL_FLOAT_MAT2x3},
        {UniformType::Mat2x4, "Mat2x4", GL_FLOAT_MAT2x4},
        {UniformType::Mat3x2, "Mat3x2", GL_FLOAT_MAT3x2},
        {UniformType::Mat3x4, "Mat3x4", GL_FLOAT_MAT3x4},
        {UniformType::Mat4x2, "Mat4x2", GL_FLOAT_MAT4x2},
        {UniformType::Mat4x3, "Mat4x3", GL_FLOAT_MAT4x3},
        {UniformType::DMat2, "DMat2", GL_DOUBLE_MAT2},
        {UniformType::DMat3, "DMat3", GL_DOUBLE_MAT3},
        {UniformType::DMat4, "DMat4", GL_DOUBLE_MAT4},
        {UniformType::DMat2x3, "DMat2x3", GL_DOUBLE_MAT2x3},
        {UniformType::DMat2x4, "DMat2x4", GL_DOUBLE_MAT2x4},
        {UniformType::DMat3x2, "DMat3x2", GL_DOUBLE_MAT3x2},
        {UniformType::DMat3x4, "DMat3x4", GL_DOUBLE_MAT3x4},
        {UniformType::DMat4x2, "DMat4x2", GL_DOUBLE_MAT4x2},
        {UniformType::DMat4x3, "DMat4x3", GL_DOUBLE_MAT4x3},
        {UniformType::Sampler1D, "Sampler1D", GL_SAMPLER_1D},
        {UniformType::Sampler2D, "Sampler2D", GL_SAMPLER_2D},
        {UniformType::Sampler3D, "Sampler3D", GL_SAMPLER_3D},
        {UniformType::SamplerCube, "SamplerCube", GL_SAMPLER_CUBE},
        {UniformType::Sampler1DShadow, "Sampler1DShadow", GL_SAMPLER_1D_SHADOW},
        {UniformType::Sampler2DShadow, "Sampler2DShadow", GL_SAMPLER_2D_SHADOW},
        {UniformType::Sampler1DArray, "Sampler1DArray", GL_SAMPLER_1D_ARRAY},
        {UniformType::Sampler2DArray, "Sampler2DArray", GL_SAMPLER_2D_ARRAY},
        {UniformType::Sampler1DArrayShadow, "Sampler1DArrayShadow", GL_SAMPLER_1D_ARRAY_SHADOW},
        {UniformType::Sampler2DArrayShadow, "Sampler2DArrayShadow", GL_SAMPLER_2D_ARRAY_SHADOW},
        {UniformType::Sampler2DMS, "Sampler2DMS", GL_SAMPLER_2D_MULTISAMPLE},
        {UniformType::Sampler2DMSArray, "Sampler2DMSArray", GL_SAMPLER_2D_MULTISAMPLE_ARRAY},
        {UniformType::SamplerCubeShadow, "SamplerCubeShadow", GL_SAMPLER_CUBE_SHADOW},
        {UniformType::SamplerBuffer, "SamplerBuffer", GL_SAMPLER_BUFFER},
        {UniformType::Sampler2DRect, "Sampler2DRect", GL_SAMPLER_2D_RECT},
        {UniformType::Sampler2DRectShadow, "Sampler2DRectShadow", GL_SAMPLER_2D_RECT_SHADOW},
        {UniformType::ISampler1D, "ISampler1D", GL_INT_SAMPLER_1D},
        {UniformType::ISampler2D, "ISampler2D", GL_INT_SAMPLER_2D},
        {UniformType::ISampler3D, "ISampler3D", GL_INT_SAMPLER_3D},
        {UniformType::ISamplerCube, "ISamplerCube", GL_INT_SAMPLER_CUBE},
        {UniformType::ISampler1DArray, "ISampler1DArray", GL_INT_SAMPLER_1D_ARRAY},
        {UniformType::ISampler2DArray, "ISampler2DArray", GL_INT_SAMPLER_2D_ARRAY},
        {UniformType::ISampler2DMS, "ISampler2DMS", GL_INT_SAMPLER_2D_MULTISAMPLE},
        {UniformType::ISampler2DMSArray, "ISampler2DMSArray", GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY},
        {UniformType::ISamplerBuffer, "ISamplerBuffer", GL_INT_SAMPLER_BUFFER},
        {UniformType::ISampler2DRect, "ISampler2DRect", GL_INT_SAMPLER_2D_RECT},
        {UniformType::USampler1D, "USampler1D", GL_UNSIGNED_INT_SAMPLER_1D},
        {UniformType::USampler2D, "USampler2D", GL_UNSIGNED_INT_SAMPLER_2D},
        {UniformType::USampler3D, "USampler3D", GL_UNSIGNED_INT_SAMPLER_3D},
        {UniformType::USamplerCube, "USamplerCube", GL_UNSIGNED_INT_SAMPLER_CUBE},
        {UniformType::USampler1DArray, "USampler1DArray", GL_UNSIGNED_INT_SAMPLER_1D_ARRAY},
        {UniformType::USampler2DArray, "USampler2DArray", GL_UNSIGNED_INT_SAMPLER_2D_ARRAY},
        {UniformType::USampler2DMS, "USampler2DMS", GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE},
        {UniformType::USampler2DMSArray, "USampler2DMSArray", GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY},
        {UniformType::USamplerBuffer, "USamplerBuffer", GL_UNSIGNED_INT_SAMPLER_BUFFER},
        {UniformType::USampler2DRect, "USampler2DRect", GL_UNSIGNED_INT_SAMPLER_2D_RECT},
        {UniformType::Image1D, "Image1D", GL_IMAGE_1D},
        {UniformType::Image2D, "Image2D", GL_IMAGE_2D},
        {UniformType::Image3D, "Image3D", GL_IMAGE_3D},
        {UniformType::Image2DRect, "Image2DRect", GL_IMAGE_2D_RECT},
        {UniformType::ImageCube, "ImageCube", GL_IMAGE_CUBE},
        {UniformType::ImageBuffer, "ImageBuffer", GL_IMAGE_BUFFER},
        {UniformType::Image1DArray, "Image1DArray", GL_IMAGE_1D_ARRAY},
        {UniformType::Image2DArray, "Image2DArray", GL_IMAGE_2D_ARRAY},
        {UniformType::Image2DMS, "Image2DMS", GL_IMAGE_2D_MULTISAMPLE},
        {UniformType::Image2DMSArray, "Image2DMSArray", GL_IMAGE_2D_MULTISAMPLE_ARRAY},
        {UniformType::IImage1D, "IImage1D", GL_INT_IMAGE_1D},
        {UniformType::IImage2D, "IImage2D", GL_INT_IMAGE_2D},
        {UniformType::IImage3D, "IImage3D", GL_INT_IMAGE_3D},
        {UniformType::IImage2DRect, "IImage2DRect", GL_INT_IMAGE_2D_RECT},
        {UniformType::IImageCube, "IImageCube", GL_INT_IMAGE_CUBE},
        {UniformType::IImageBuffer, "IImageBuffer", GL_INT_IMAGE_BUFFER},
        {UniformType::IImage1DArray, "IImage1DArray", GL_INT_IMAGE_1D_ARRAY},
        {UniformType::IImage2DArray, "IImage2DArray", GL_INT_IMAGE_2D_ARRAY},
        {UniformType::IImage2DMS, "IImage2DMS", GL_INT_IMAGE_2D_MULTISAMPLE},
        {UniformType::IImage2DMSArray, "IImage2DMSArray", GL_INT_IMAGE_2D_MULTISAMPLE_ARRAY},
        {UniformType::UImage1D, "UImage1D", GL_UNSIGNED_INT_IMAGE_1D},
        {UniformType::UImage2D, "UImage2D", GL_UNSIGNED_INT_IMAGE_2D},
        {UniformType::UImage3D, "UImage3D", GL_UNSIGNED_INT_IMAGE_3D},
        {UniformType::UImage2DRect, "UImage2DRect", GL_UNSIGNED_INT_IMAGE_2D_RECT},
        {UniformType::UImageCube, "UImageCube", GL_UNSIGNED_INT_IMAGE_CUBE},
        {UniformType::UImageBuffer, "UImageBuffer", GL_UNSIGNED_INT_IMAGE_BUFFER},
        {UniformType::UImage1DArray, "UImage1DArray", GL_UNSIGNED_INT_IMAGE_1D_ARRAY},
        {UniformType::UImage2DArray, "UImage2DArray", GL_UNSIGNED_INT_IMAGE_2D_ARRAY},
        {UniformType::UImage2DMS, "UImage2DMS", GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE},
        {UniformType::UImage2DMSArray, "UImage2DMSArray", GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY},
        {UniformType::AtomicUInt, "AtomicUInt", GL_UNSIGNED_INT_ATOMIC_COUNTER},
    };
    static_assert(std::size(rows) == orvel::shader::uniform_type_count);
    static_assert(sizeof(UniformType) == 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const UniformType type = rows[i].type;
        EXPECT_EQ(static_cast<std::size_t>(type), i) << "declaration order: " << rows[i].name;
        EXPECT_EQ(text_name(type), rows[i].name) << i;
        EXPECT_EQ(gl_enum_of(type), rows[i].token) << rows[i].name;
        EXPECT_EQ(orvel::shader::uniform_type_from_gl(rows[i].token), type) << rows[i].name;
        EXPECT_EQ(orvel::shader::is_sampler(type), i >= 38 && i <= 73) << rows[i].name;
    }
    // Cube-map-array samplers and images, and a non-type, convert to nothing.
    for (const unsigned other : std::initializer_list<unsigned>{
             GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, GL_INT_SAMPLER_CUBE_MAP_ARRAY,
             GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY, GL_INT_IMAGE_CUBE_MAP_ARRAY,
             GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY, GL_BYTE}) {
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
    fake.active_attribs = {{"a_Position", 1, GL_FLOAT_VEC3}, {"a_Normal", 1, GL_FLOAT_VEC3}};
    fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}};
    fake.uniform_locations["u_Albedo"] = 6;
    fake.uniform_block_indices["FrameData"] = 2;

    const LinkedProgram program = LinkedProgram::create(Program(5));

    EXPECT_THAT(fake.calls, ElementsAre("GetError()", "GetProgramiv(5, 35721, ptr)", "GetProgramiv(5, 35722, ptr)",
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
    fake.active_attribs = {
        {"a_Position", 1, GL_FLOAT_VEC3}, {"a_position", 1, GL_FLOAT_VEC3}, {"a_ModelMatrix", 1, GL_FLOAT_MAT4}};
    fake.active_uniforms = {
        {"u_View", 1, GL_FLOAT_MAT4},          {"u_Textures[0]", 3, GL_SAMPLER_2D},
        {"u_Time", 1, GL_FLOAT_VEC4},          {"u_Image", 1, GL_IMAGE_2D},
        {"u_Shadow", 1, GL_SAMPLER_2D_SHADOW}, {"u_Counter", 1, GL_UNSIGNED_INT_ATOMIC_COUNTER},
    };
    fake.uniform_locations = {{"u_View", -1}, {"u_Textures[0]", 4}, {"u_Time", -1},
                              {"u_Image", 8}, {"u_Shadow", 7},      {"u_Counter", -1}};
    fake.uniform_block_indices["FrameData"] = GL_INVALID_INDEX;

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
    fake.active_attribs = {
        {"a_Position", 1, GL_FLOAT_VEC3}, {"a_Normal", 1, GL_FLOAT_VEC3}, {"a_Color", 1, GL_FLOAT_VEC4}};
    fake.active_uniforms = {{"u_Broken", 1, GL_SAMPLER_2D}, {"u_Albedo", 1, GL_SAMPLER_2D}};
    // One answer per glGetError: none pending before the queries, then
    // attributes 0, 1, 2 and uniforms 0, 1.
    fake.errors = {0, 0, GL_INVALID_OPERATION, 0, GL_INVALID_OPERATION};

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

// Errors left pending by earlier calls belong to those calls: they are
// drained before the first query, so no entry is lost to them.
TEST(LinkedProgram, ErrorsPendingBeforeIntrospectionLoseNoEntry) {
    const struct {
        const char* name;
        std::deque<unsigned> pending;
    } cases[] = {
        {"none", {}},
        {"one", {GL_INVALID_OPERATION}},
        {"one of each of three codes", {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_OUT_OF_MEMORY}},
    };
    for (const auto& c : cases) {
        FakeGl fake;
        fake.active_attribs = {{"a_Position", 1, GL_FLOAT_VEC3}};
        fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}, {"u_Time", 1, GL_FLOAT_VEC4}};
        fake.errors = c.pending;

        const LinkedProgram program = LinkedProgram::create(Program(5));

        EXPECT_THAT(program.known_attribs(), ElementsAre(::testing::Field(&AttribEntry::name, "a_Position"))) << c.name;
        EXPECT_THAT(program.known_uniforms(),
                    ElementsAre(UniformEntry{"u_Albedo", 0, 1, UniformType::Sampler2D, 0U},
                                UniformEntry{"u_Time", 0, 1, UniformType::Vec4, std::nullopt}))
            << c.name;
        // Drained up to GL's "no error", then one check per entry.
        const auto checks = std::count(fake.calls.begin(), fake.calls.end(), "GetError()");
        EXPECT_EQ(checks, static_cast<std::ptrdiff_t>(c.pending.size() + 1 + 3)) << c.name;
    }
}

// A lost context may report an error on every call: draining gives up after
// one call per error code GL has, and introspection goes on.
TEST(LinkedProgram, DrainingStopsAfterOneCallPerErrorCode) {
    FakeGl fake;
    fake.errors = std::deque<unsigned>(20, GL_CONTEXT_LOST);
    const LinkedProgram program = LinkedProgram::create(Program(5));
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "GetError()"), 8);
    EXPECT_THAT(fake.calls, ::testing::Contains("GetUniformBlockIndex(5, \"FrameData\")"));
    EXPECT_THAT(program.known_uniforms(), IsEmpty());
}

TEST(LinkedProgram, FindUniformMatchesNamesExactlyAndTakesTheFirst) {
    FakeGl fake;
    fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}, {"u_Time", 1, GL_FLOAT_VEC4}, {"u_Time", 1, GL_FLOAT}};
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
            fake.active_attribs.push_back({"a_Bytes", 1, GL_BYTE});
            (void)LinkedProgram::create(Program(5));
        },
        "invalid value for attrib type");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.active_uniforms.push_back({"u_Sky", 1, GL_SAMPLER_CUBE_MAP_ARRAY});
            (void)LinkedProgram::create(Program(5));
        },
        "invalid value for uniform type");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.program_params.emplace(std::pair(5U, GL_ACTIVE_ATTRIBUTES), -1);
            (void)LinkedProgram::create(Program(5));
        },
        "negative count of active attributes");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.program_params.emplace(std::pair(5U, GL_ACTIVE_UNIFORMS), -3);
            (void)LinkedProgram::create(Program(5));
        },
        "negative count of active uniforms");
}

TEST(LinkedProgram, PrintsAsAMultiLineRecord) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, GL_FLOAT_VEC3}, {"a_Extra", 2, GL_FLOAT_VEC2}};
    fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}, {"u_View", 1, GL_FLOAT_MAT4}};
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
