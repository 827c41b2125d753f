// The two committed shaders, assets/shaders/flamingo.vert and .frag, checked
// by reading the files themselves: the demo embeds exactly these bytes.

#include "asset_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

using orvel::testing::asset_text::case_name;
using orvel::testing::asset_text::PrintTo;
using orvel::testing::asset_text::read_asset;
using orvel::testing::asset_text::split_lines;

// Each case's name labels the test through case_name, and bytes is the file's exact length, so any
// edit that changes the size, even by one whitespace character, fails.
struct ShaderFile {
    std::string_view name;
    std::string_view path;
    std::size_t bytes;
};

class ShaderFiles : public testing::TestWithParam<ShaderFile> {};

// The size check catches edits in length; the prefix and suffix checks require the version line
// followed by a blank line at the top and a final closing brace ended by one line feed; the last
// three checks forbid carriage returns, tabs and NUL bytes anywhere.
TEST_P(ShaderFiles, HaveTheirExactLengthAndPlainLineFeedText) {
    std::string const text = read_asset(GetParam().path);
    EXPECT_EQ(text.size(), GetParam().bytes);
    EXPECT_TRUE(text.starts_with("#version 400 core\n\n"));
    EXPECT_TRUE(text.ends_with("\n}\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Assets, ShaderFiles,
                         testing::Values(ShaderFile{"vertex", "assets/shaders/flamingo.vert", 800},
                                         ShaderFile{"fragment", "assets/shaders/flamingo.frag", 440}),
                         case_name<ShaderFile>);

// The expected text of one line, compared whole: it includes the leading indentation and any
// trailing comment, so only a byte-for-byte match counts.
struct ShaderLine {
    std::string_view name;
    std::string_view path;
    std::string_view line;
};

class ShaderLines : public testing::TestWithParam<ShaderLine> {};

// A count of exactly one means the line must be present and must not be duplicated; changed
// spacing or a reworded trailing comment makes the count zero.
TEST_P(ShaderLines, AppearAsAWholeLine) {
    std::string const text = read_asset(GetParam().path);
    auto const lines = split_lines(text);
    EXPECT_EQ(std::ranges::count(lines, GetParam().line), 1) << GetParam().line;
}

// Paths shared by the line cases below, so each case names only its file and line.
constexpr std::string_view vert = "assets/shaders/flamingo.vert";
constexpr std::string_view frag = "assets/shaders/flamingo.frag";

// The cases pin the instanced model matrix, the std140 frame block, the transforms, the fade
// factor and the fragment's texture and lighting steps; the texcoord case must keep its
// commented-out expression exactly as written.
INSTANTIATE_TEST_SUITE_P(
    Assets, ShaderLines,
    testing::Values(ShaderLine{"model_matrix", vert, "in mat4 a_ModelMatrix; // per instance"},
                    ShaderLine{"frame_block", vert, "layout(std140) uniform FrameData {"},
                    ShaderLine{"time_member", vert, "    vec4 u_Time;"},
                    ShaderLine{"position", vert,
                               "    gl_Position = u_ViewProjection * a_ModelMatrix * vec4(a_Position, 1.0);"},
                    ShaderLine{"normal", vert, "    v_Normal = (a_ModelMatrix * vec4(a_Normal, 0.0)).xyz;"},
                    ShaderLine{"texcoord", vert,
                               "    v_Texcoord = a_Texcoord0;// + sin(u_Time.x + (gl_Position.x + "
                               "gl_Position.y));"},
                    ShaderLine{"fade", vert,
                               "    v_ColorMul = clamp(u_Time.z, 0.0, 1.0) * clamp((208.0 - u_Time.z) * "
                               "0.125, 0.0, 1.0);"},
                    ShaderLine{"albedo", frag, "uniform sampler2D u_Albedo;"},
                    ShaderLine{"output", frag, "out vec4 color;"},
                    ShaderLine{"sample", frag, "    color *= texture(u_Albedo, v_Texcoord);"},
                    ShaderLine{"lambert", frag,
                               "    color *= clamp(dot(normalize(v_Normal), normalize(v_SunDirection.xyz)), "
                               "0.0, 1.0);"},
                    ShaderLine{"fade_applied", frag, "    color *= v_ColorMul;"}),
    case_name<ShaderLine>);

} // namespace
