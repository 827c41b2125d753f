/*
 * Checks the shader type lists against the Khronos GL tokens they pair with, then checks
 * LinkedProgram's introspection against a fake GL. Each row of the .inc lists is expanded into a
 * table whose index is taken as the enum value. Its kind name is rebuilt from the token name by
 * the GLSL naming rule, attribute component counts come from that name, and a sampler's texture
 * target comes from its token. The LinkedProgram tests set the fake's active attributes, uniforms,
 * locations and errors. They then check the exact call sequence, the entries and sampler units
 * that result, the fatal cases and the printed record. The last tests cover Program's name
 * ownership across moves.
 */
#include "core/text_form.hpp"
#include "shader/program.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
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
using orvel::texture::TextureTarget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The kind's name as the GLSL rule makes it from the Khronos name of its
// token ("INT_SAMPLER_2D_MULTISAMPLE_ARRAY" is "ISampler2DMSArray"), so a
// list row that pairs a kind with another kind's token fails.
std::string kind_name_of_token(std::string_view token) {
    // The atomic counter is the one token that breaks the rule: the general path below would turn
    // it into UAtomicCounter.
    if (token == "UNSIGNED_INT_ATOMIC_COUNTER") return "AtomicUInt";
    // Whole-token scalars are tried first because UNSIGNED_INT has no trailing underscore, matches
    // no prefix below and would otherwise become UnsignedInt.
    static constexpr std::pair<std::string_view, std::string_view> scalars[] = {
        {"FLOAT", "Float"}, {"DOUBLE", "Double"}, {"INT", "Int"}, {"UNSIGNED_INT", "UInt"}, {"BOOL", "Bool"}};
    for (const auto& [scalar, name] : scalars) {
        if (token == scalar) return std::string(name);
    }
    // At most one type prefix is stripped, becoming one letter, and FLOAT_ becomes nothing:
    // DOUBLE_MAT2 gives D then Mat2, and FLOAT_VEC3 gives Vec3.
    static constexpr std::pair<std::string_view, std::string_view> prefixes[] = {
        {"UNSIGNED_INT_", "U"}, {"INT_", "I"}, {"DOUBLE_", "D"}, {"BOOL_", "B"}, {"FLOAT_", ""}};
    std::string name;
    for (const auto& [prefix, letter] : prefixes) {
        if (token.starts_with(prefix)) {
            name = letter;
            token.remove_prefix(prefix.size());
            break;
        }
    }
    // Splits the rest at underscores. end is the word's length, or the rest's length once no
    // underscore is left (npos clipped by min). The second min stops the last word from removing
    // one past the end. MULTISAMPLE shortens to MS, two-character words ending in D stay as
    // written, and any other word keeps its first letter and lowers the rest: SAMPLER becomes
    // Sampler, MAT2x3 becomes Mat2x3.
    while (!token.empty()) {
        const std::size_t end = std::min(token.find('_'), token.size());
        const std::string_view word = token.substr(0, end);
        token.remove_prefix(std::min(end + 1, token.size()));
        if (word == "MULTISAMPLE") {
            name += "MS";
        } else if (word.size() == 2 && word[1] == 'D') {
            name += word; // 1D, 2D, 3D
        } else {
            name += word[0];
            for (const char c : word.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Scalar components from a kind's name: "DMat2x3" has 2 columns of 3.
unsigned components_of_name(std::string_view name) {
    // Strips one type letter only when an uppercase letter follows it, so IVec2 loses its I, while
    // Double and Bool keep theirs and fall through to a count of 1.
    if (name.size() > 1 && std::string_view("DIUB").contains(name[0]) && std::isupper(name[1])) name.remove_prefix(1);
    if (name.starts_with("Vec")) return static_cast<unsigned>(name[3] - '0');
    if (name.starts_with("Mat")) {
        const auto columns = static_cast<unsigned>(name[3] - '0');
        // Mat4 is four characters and square, giving 4 * 4 = 16. Mat2x3 reads its second digit at
        // index 5, giving 2 * 3 = 6.
        return name.size() == 4 ? columns * columns : columns * static_cast<unsigned>(name[5] - '0');
    }
    return 1;
}

// The GL target a sampler reads, from the Khronos name of the sampler's
// token: "INT_SAMPLER_2D_ARRAY_SHADOW" reads "TEXTURE_2D_ARRAY".
std::string target_of_sampler_token(std::string_view token) {
    // Precondition: the token contains SAMPLER_. Everything up to and including it is dropped,
    // then any _SHADOW suffix, leaving the dimension part; SAMPLER_CUBE_SHADOW leaves CUBE.
    token.remove_prefix(token.find("SAMPLER_") + std::string_view("SAMPLER_").size());
    if (token.ends_with("_SHADOW")) token.remove_suffix(std::string_view("_SHADOW").size());
    // These two dimension parts do not become a target by prefixing TEXTURE_, so they are spelled
    // out.
    if (token == "CUBE") return "TEXTURE_CUBE_MAP";
    if (token == "2D_RECT") return "TEXTURE_RECTANGLE";
    return "TEXTURE_" + std::string(token);
}

// One row of a type list: the kind's name, its token's name without GL_, and the token's value,
// made by pasting GL_ onto that name.
struct ListedKind {
    std::string_view name;
    std::string_view token_name;
    unsigned khronos;
    unsigned components; // attribute kinds only
};

// Expanded row by row from shader/attrib_types.inc; row i is taken to be AttribType i, and the
// count assertions in the tests guard that.
constexpr ListedKind listed_attrib_types[] = {
#define ORVEL_ATTRIB_TYPE(name, token, components) {#name, #token, GL_##token, components},
#include "shader/attrib_types.inc"
#undef ORVEL_ATTRIB_TYPE
};

// Plain and sampler rows expand alike, in file order, with components left at 0. The sampler's
// target argument is dropped here and checked through sampled_target instead.
constexpr ListedKind listed_uniform_types[] = {
#define ORVEL_UNIFORM_TYPE(name, token) {#name, #token, GL_##token, 0},
#define ORVEL_SAMPLER_TYPE(name, token, target) {#name, #token, GL_##token, 0},
#include "shader/uniform_types.inc"
#undef ORVEL_SAMPLER_TYPE
#undef ORVEL_UNIFORM_TYPE
};

struct ListedTarget {
    TextureTarget target;
    std::string_view token_name;
    unsigned khronos;
};

// Each texture target with its token; used to find the token of the target that a sampler kind
// reads.
constexpr ListedTarget listed_targets[] = {
#define ORVEL_TEXTURE_TARGET(name, token) {TextureTarget::name, #token, GL_##token},
#include "texture/texture_targets.inc"
#undef ORVEL_TEXTURE_TARGET
};

// A row's name is rebuilt from its token, and its component count from that name. A row that pairs
// a kind with the wrong token or count therefore fails. The kind must also round-trip through
// gl_enum_of and attrib_type_from_gl.
TEST(AttribType, EveryListedKindHasItsKhronosTokenNameAndComponents) {
    ASSERT_EQ(std::size(listed_attrib_types), orvel::shader::attrib_type_count);
    for (std::size_t i = 0; i < std::size(listed_attrib_types); ++i) {
        const ListedKind& row = listed_attrib_types[i];
        const auto type = static_cast<AttribType>(i);
        EXPECT_EQ(row.name, kind_name_of_token(row.token_name)) << "GL_" << row.token_name;
        EXPECT_EQ(row.components, components_of_name(row.name)) << row.name;
        EXPECT_EQ(text_name(type), row.name);
        EXPECT_EQ(gl_enum_of(type), row.khronos) << row.name;
        EXPECT_EQ(components(type), row.components) << row.name;
        EXPECT_EQ(orvel::shader::attrib_type_from_gl(row.khronos), type) << row.name;
        // Both lists name a token's kind alike.
        const auto as_uniform = orvel::shader::uniform_type_from_gl(row.khronos);
        ASSERT_TRUE(as_uniform.has_value()) << row.name;
        EXPECT_EQ(text_name(*as_uniform), row.name);
    }
    // Tokens outside the attribute list, including GL_BOOL and zero, must convert to nothing
    // rather than to a nearby kind.
    for (const unsigned other : std::initializer_list<unsigned>{GL_BYTE, GL_UNSIGNED_BYTE, GL_BOOL, GL_SAMPLER_2D, 0}) {
        EXPECT_FALSE(orvel::shader::attrib_type_from_gl(other).has_value()) << other;
    }
}

// A kind has a sampled target exactly when is_sampler holds and exactly when its token contains
// SAMPLER. That target's listed token must equal the one derived from the sampler token, so
// INT_SAMPLER_2D_ARRAY must read TEXTURE_2D_ARRAY.
TEST(UniformType, EveryListedKindHasItsKhronosTokenAndSamplesItsTarget) {
    ASSERT_EQ(std::size(listed_uniform_types), orvel::shader::uniform_type_count);
    for (std::size_t i = 0; i < std::size(listed_uniform_types); ++i) {
        const ListedKind& row = listed_uniform_types[i];
        const auto type = static_cast<UniformType>(i);
        EXPECT_EQ(row.name, kind_name_of_token(row.token_name)) << "GL_" << row.token_name;
        EXPECT_EQ(text_name(type), row.name);
        EXPECT_EQ(gl_enum_of(type), row.khronos) << row.name;
        EXPECT_EQ(orvel::shader::uniform_type_from_gl(row.khronos), type) << row.name;

        const std::optional<TextureTarget> target = orvel::shader::sampled_target(type);
        EXPECT_EQ(orvel::shader::is_sampler(type), target.has_value()) << row.name;
        if (!row.token_name.contains("SAMPLER")) {
            EXPECT_FALSE(target.has_value()) << row.name;
            continue;
        }
        ASSERT_TRUE(target.has_value()) << row.name;
        // find projects each row onto its target, so the match is by TextureTarget value.
        const auto listed = std::ranges::find(listed_targets, *target, &ListedTarget::target);
        ASSERT_NE(listed, std::end(listed_targets)) << row.name;
        EXPECT_EQ(listed->token_name, target_of_sampler_token(row.token_name)) << row.name;
    }
    // Cube-map-array samplers and images, and a non-type, convert to nothing.
    for (const unsigned other : std::initializer_list<unsigned>{
             GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, GL_INT_SAMPLER_CUBE_MAP_ARRAY,
             GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY, GL_INT_IMAGE_CUBE_MAP_ARRAY,
             GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY, GL_BYTE}) {
        EXPECT_FALSE(orvel::shader::uniform_type_from_gl(other).has_value()) << std::hex << other;
    }
}

// The values are part of the shader interface's description: the first kind
// of each group keeps its number, and the samplers are exactly 38 to 73.
TEST(UniformType, GroupsStartAtTheirValues) {
    const struct {
        unsigned value;
        unsigned token;
    } uniform_groups[] = {
        {0, GL_FLOAT},
        {4, GL_DOUBLE},
        {8, GL_INT},
        {12, GL_UNSIGNED_INT},
        {16, GL_BOOL},
        {20, GL_FLOAT_MAT2},
        {23, GL_FLOAT_MAT2x3},
        {29, GL_DOUBLE_MAT2},
        {38, GL_SAMPLER_1D},
        {44, GL_SAMPLER_1D_ARRAY},
        {48, GL_SAMPLER_2D_MULTISAMPLE},
        {50, GL_SAMPLER_CUBE_SHADOW},
        {54, GL_INT_SAMPLER_1D},
        {64, GL_UNSIGNED_INT_SAMPLER_1D},
        {74, GL_IMAGE_1D},
        {84, GL_INT_IMAGE_1D},
        {94, GL_UNSIGNED_INT_IMAGE_1D},
        {104, GL_UNSIGNED_INT_ATOMIC_COUNTER},
    };
    EXPECT_EQ(orvel::shader::uniform_type_count, 105U);
    for (const auto& group : uniform_groups) {
        EXPECT_EQ(orvel::shader::uniform_type_from_gl(group.token), static_cast<UniformType>(group.value))
            << group.value;
    }
    // Inclusive bounds: 36 sampler kinds, 38 through 73.
    for (std::size_t i = 0; i < orvel::shader::uniform_type_count; ++i) {
        EXPECT_EQ(orvel::shader::is_sampler(static_cast<UniformType>(i)), i >= 38 && i <= 73) << i;
    }

    const struct {
        unsigned value;
        unsigned token;
    } attrib_groups[] = {
        {0, GL_FLOAT}, {4, GL_FLOAT_MAT2}, {13, GL_INT}, {17, GL_UNSIGNED_INT}, {21, GL_DOUBLE}, {25, GL_DOUBLE_MAT2},
    };
    EXPECT_EQ(orvel::shader::attrib_type_count, 34U);
    for (const auto& group : attrib_groups) {
        EXPECT_EQ(orvel::shader::attrib_type_from_gl(group.token), static_cast<AttribType>(group.value)) << group.value;
    }
}

TEST(TextureTarget, EveryListedTargetHasItsKhronosToken) {
    for (const ListedTarget& row : listed_targets) {
        EXPECT_EQ(orvel::texture::gl_target(row.target), row.khronos) << "GL_" << row.token_name;
    }
    // The one kind the system creates has the value its description gives.
    EXPECT_EQ(static_cast<int>(TextureTarget::Texture2D), 1);
}

// An input's location is its position in all_attrib_inputs, 0 through 4. ModelMatrix is fed as
// Vec4 columns and covers four locations; every other input covers one.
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
    // Adding an input without adding a row here stops the build.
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
    // Name lookup is exact, so a case change, a trailing space, an array suffix, the empty name
    // and a uniform name all miss.
    for (const char* other : {"a_position", "A_Position", "a_Position ", "a_Position[0]", "", "u_Albedo"}) {
        EXPECT_FALSE(orvel::shader::attrib_input_from_name(other).has_value()) << other;
    }
}

// Pins the whole call sequence. A first program query, then for each attribute a second program
// query, GetActiveAttrib and GetError. Two program queries, then GetActiveUniform and GetError for
// the uniform. Next come a location lookup and a unit write for the sampler, and last the
// FrameData block bound to binding 0. The buffer sizes 11 and 9 are one more than the lengths of
// a_Position and u_Albedo.
TEST(LinkedProgram, IntrospectionIssuesItsQueriesInOrder) {
    FakeGl fake;
    fake.active_attribs = {{"a_Position", 1, GL_FLOAT_VEC3}, {"a_Normal", 1, GL_FLOAT_VEC3}};
    fake.active_uniforms = {{"u_Albedo", 1, GL_SAMPLER_2D}};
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

// Entries keep GL's enumeration order, and an attribute's location is its index. Units go to
// samplers in that order, one per array element: u_Textures[0] of size 3 gets 0, 1, 2, and
// u_Shadow gets 3. The image and the atomic counter get none, and entries at location -1 stay
// listed.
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
    // uniform_int_values holds the integers each write passed, write by write.
    EXPECT_THAT(fake.uniform_int_values, ElementsAre(ElementsAre(0, 1, 2), ElementsAre(3)));
    // No "FrameData" block, no block binding.
    EXPECT_THAT(fake.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("UniformBlockBinding"))));
}

// An entry that GL flags is dropped. Survivors keep their enumeration index as location, so
// a_Color is at 2. A dropped sampler takes no unit, so u_Albedo still gets 0.
TEST(LinkedProgram, AnEntryAfterWhichGlReportsAnErrorIsLeftOut) {
    FakeGl fake;
    fake.active_attribs = {
        {"a_Position", 1, GL_FLOAT_VEC3}, {"a_Normal", 1, GL_FLOAT_VEC3}, {"a_Color", 1, GL_FLOAT_VEC4}};
    fake.active_uniforms = {{"u_Broken", 1, GL_SAMPLER_2D}, {"u_Albedo", 1, GL_SAMPLER_2D}};
    // One answer per glGetError: attributes 0, 1, 2, then uniforms 0, 1.
    fake.errors = {0, GL_INVALID_OPERATION, 0, GL_INVALID_OPERATION};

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

// Lookup scans the entries in order for an exact name, so the first u_Time, a Vec4, wins over the
// later float one.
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

// A token no list knows, and a negative count from GL, stop with a fatal message instead of being
// skipped. The counts are set through program_params, keyed by program id and query.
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

// Uniforms print before attributes, optionals print as Some(...) or None, and each level indents
// four spaces. a_Extra's location is 1, its enumeration index, even though it has size 2.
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
    // The name arrives as a string_view, and the expected calls show the name the fake received
    // for each call.
    program.bind_attrib_location("a_Normal", 1);
    program.bind_attrib_location(std::string_view("a_\0Normal", 9), 2);
    EXPECT_THAT(fake.calls, ElementsAre("BindAttribLocation(4, 1, \"a_Normal\")", "BindAttribLocation(4, 2, \"\")"));
}

// Moves hand the program name over and leave 0 behind without any GL call. Move-assigning first
// deletes the target's own name, 9 here. At scope end only 4 is deleted, so objects holding 0
// issue no DeleteProgram.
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
        // Clearing the log keeps only the delete that the scope end causes.
        fake.calls.clear();
        const LinkedProgram kept(std::move(linked));
        EXPECT_EQ(kept.program().id(), 4U);
        EXPECT_EQ(linked.program().id(), 0U);
    }
    EXPECT_THAT(fake.calls, ElementsAre("DeleteProgram(4)"));
}

} // namespace
