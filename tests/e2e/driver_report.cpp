/*
 * Builds, from the test's own GL context, the text the demo program should print, so a test can
 * compare the two. query_driver creates a context and reads two texture-unit limits. It then links
 * the demo's vertex and fragment shaders and lists the program's active uniforms, with their
 * locations, and its active attributes. expected_demo_stdout formats that report in the printed
 * layout. It takes the program object's name as an argument, which printed_program_name pulls from
 * the program's actual output, because only the program's own context knows it.
 */
#include "e2e/driver_report.hpp"

#include "main/assets.hpp"
#include "opengl/gl.hpp"
#include "shader/shader.hpp"
#include "support/gl_context.hpp"

#include <fmt/format.h>

#include <array>
#include <regex>
#include <string_view>
#include <utility>

namespace orvel::testing {

namespace {

namespace gl_enum = opengl::gl_enum;
using opengl::GLenum;
using opengl::GLint;
using opengl::GLsizei;
using opengl::GLuint;

using GetActive = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, opengl::GLchar*);

// Reads the count under count_pname, then fetches each variable by index into a 256-byte buffer.
// The name is taken by the returned length, so a longer name is cut to 255 characters. The
// driver's enumeration order is kept, and the expected text follows it.
std::vector<DriverVariable> enumerate(GLuint program, GLenum count_pname, GetActive get_active) {
    GLint count = 0;
    gl().GetProgramiv(program, count_pname, &count);
    std::vector<DriverVariable> variables;
    for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
        std::array<char, 256> name{};
        GLsizei length = 0;
        DriverVariable variable;
        get_active(program, index, static_cast<GLsizei>(name.size()), &length, &variable.size, &variable.type,
                   name.data());
        variable.name.assign(name.data(), static_cast<std::size_t>(length));
        variables.push_back(std::move(variable));
    }
    return variables;
}

// The demo's names for the GL types its shaders use.
std::string type_text(unsigned type) {
    // A type not in this table yields a marker text showing its value in hex, so the comparison
    // fails visibly instead of matching by accident.
    const std::pair<unsigned, const char*> names[] = {
        {gl_enum::FLOAT_VEC2, "Vec2"}, {gl_enum::FLOAT_VEC3, "Vec3"},      {gl_enum::FLOAT_VEC4, "Vec4"},
        {gl_enum::FLOAT_MAT4, "Mat4"}, {gl_enum::SAMPLER_2D, "Sampler2D"},
    };
    for (const auto& [gl_type, text] : names) {
        if (gl_type == type) return text;
    }
    return fmt::format("<a GL type the demo's shaders do not use: {:#x}>", type);
}

// The vertex input each attribute name stands for, in the demo's words.
std::string input_text(std::string_view name) {
    const std::pair<std::string_view, const char*> inputs[] = {
        {"a_Position", "Position"}, {"a_Normal", "Normal"},           {"a_Texcoord0", "Texcoord0"},
        {"a_Color", "Color"},       {"a_ModelMatrix", "ModelMatrix"},
    };
    for (const auto& [attribute, text] : inputs) {
        // The nested Some(...) layout and its indentation must match the printed block exactly; a
        // name not listed prints None.
        if (attribute == name) return fmt::format("Some(\n                {},\n            )", text);
    }
    return "None";
}

} // namespace

std::expected<DriverReport, std::string> query_driver() {
    auto context = GlContext::create();
    // A failure to create the context is passed on as the error text.
    if (!context) return std::unexpected(context.error());
    DriverReport report;
    gl().GetIntegerv(gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS, &report.max_combined_texture_image_units);
    gl().GetIntegerv(gl_enum::MAX_TEXTURE_IMAGE_UNITS, &report.max_texture_image_units);

    auto linked = shader::ShaderSource()
                      .attach(shader::ShaderStage::Vertex, main::assets::vertex_shader())
                      .attach(shader::ShaderStage::Fragment, main::assets::fragment_shader())
                      .link();
    if (!linked) return std::unexpected("the demo's shaders do not link here: " + shader::describe(linked.error()));
    const GLuint program = linked->program().id();
    report.uniforms = enumerate(program, gl_enum::ACTIVE_UNIFORMS, gl().GetActiveUniform);
    for (DriverVariable& uniform : report.uniforms) {
        // GetActiveUniform does not report locations, so each is queried by name after
        // enumeration.
        uniform.location = gl().GetUniformLocation(program, uniform.name.c_str());
    }
    // No location is stored for attributes, because the expected text prints each attribute's
    // index instead.
    report.attribs = enumerate(program, gl_enum::ACTIVE_ATTRIBUTES, gl().GetActiveAttrib);
    return report;
}

std::string expected_demo_stdout(const DriverReport& report, unsigned program_name) {
    // Doubled braces are literal braces in fmt's format strings.
    std::string text = fmt::format("GL Info: GlInfo {{\n"
                                   "    max_global_textures: {},\n"
                                   "    max_shader_textures: {},\n"
                                   "}}\n",
                                   report.max_combined_texture_image_units, report.max_texture_image_units);
    text += fmt::format("Program: LinkedProgram {{\n"
                        "    program: Program(\n"
                        "        {},\n"
                        "    ),\n"
                        "    known_uniforms: [\n",
                        program_name);
    // Samplers take consecutive texture units from 0, in enumeration order.
    int next_unit = 0;
    for (const DriverVariable& uniform : report.uniforms) {
        std::string unit = "None";
        if (uniform.type == gl_enum::SAMPLER_2D) {
            // An array sampler takes as many units as its size. For example, samplers of sizes 1
            // and 2 get units 0 and 1, and a sampler after them gets 3.
            unit = fmt::format("Some(\n                {},\n            )", next_unit);
            next_unit += uniform.size;
        }
        text += fmt::format("        UniformEntry {{\n"
                            "            name: \"{}\",\n"
                            "            location: {},\n"
                            "            size: {},\n"
                            "            value_type: {},\n"
                            "            texture_unit: {},\n"
                            "        }},\n",
                            uniform.name, uniform.location, uniform.size, type_text(uniform.type), unit);
    }
    text += "    ],\n"
            "    known_attribs: [\n";
    // An attribute's printed location is its enumeration index.
    for (std::size_t index = 0; index < report.attribs.size(); ++index) {
        const DriverVariable& attrib = report.attribs[index];
        text += fmt::format("        AttribEntry {{\n"
                            "            name: \"{}\",\n"
                            "            location: {},\n"
                            "            size: {},\n"
                            "            value_type: {},\n"
                            "            input: {},\n"
                            "        }},\n",
                            attrib.name, index, attrib.size, type_text(attrib.type), input_text(attrib.name));
    }
    text += "    ],\n"
            "}\n";
    return text;
}

std::optional<unsigned> printed_program_name(const std::string& out) {
    // The name must follow a newline and have one to nine digits with no leading zero. This makes
    // zero impossible and keeps stoul's value within 999999999.
    static const std::regex shape(
        "\nProgram: LinkedProgram \\{\n    program: Program\\(\n        ([1-9][0-9]{0,8}),\n");
    std::smatch match;
    if (!std::regex_search(out, match, shape)) return std::nullopt;
    // The match holds at most nine digits, so stoul cannot go out of range here.
    return static_cast<unsigned>(std::stoul(match[1].str()));
}

} // namespace orvel::testing
