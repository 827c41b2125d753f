/*
 * Turns stored GLSL texts into a linked program. Each stage that has text is compiled in a fixed
 * order, and the shader objects are attached to a new program. The fixed vertex-input locations
 * are bound, and the program is linked and passed to LinkedProgram::create for introspection.
 * Every GL object is held by an owning wrapper from the moment it is created, so each early return
 * deletes whatever was made so far.
 */
#include "shader/shader.hpp"

#include "core/trace.hpp"
#include "shader/attribs.hpp"
#include "shader/gl_text.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvel::shader {

namespace {

namespace gl_enum = opengl::gl_enum;

using opengl::GLenum;
using opengl::GLint;

// One stage of `link`.
std::expected<Shader, ShaderSourceError> compile(ShaderStage stage, std::string_view text) {
    // Owned at once, so every way out below deletes it.
    Shader shader(gl().CreateShader(gl_enum_of(stage)));
    {
        // gl_text makes a copy for GL to read, and that copy lives only until ShaderSource has
        // run, since GL copies the source text at that call.
        const std::string terminated = gl_text(text);
        const char* string = terminated.c_str();
        gl().ShaderSource(shader.id(), 1, &string, nullptr);
    }
    gl().CompileShader(shader.id());

    GLint status = 0;
    gl().GetShaderiv(shader.id(), gl_enum::COMPILE_STATUS, &status);
    // Any nonzero status counts as success; on failure the shader is still owned, so it is deleted
    // when the error returns.
    if (status != 0) return shader;

    GLint length = 0;
    gl().GetShaderiv(shader.id(), gl_enum::INFO_LOG_LENGTH, &length);
    // Kept when the driver reports no log length.
    std::string message = "Error message not available";
    if (length > 0) {
        std::string log(static_cast<std::size_t>(length), '\0');
        gl().GetShaderInfoLog(shader.id(), length, nullptr, log.data());
        // The log ends at its terminator, which may come before `length`.
        log.resize(std::min(log.find('\0'), log.size()));
        message = std::move(log);
    }
    return std::unexpected(ShaderSourceError{ShaderSourceError::CompileError{std::move(message)}});
}

} // namespace

ShaderSource ShaderSource::attach(ShaderStage stage, std::string_view source) && {
    sources_[static_cast<std::size_t>(stage)] = std::string(source);
    return std::move(*this);
}

std::expected<LinkedProgram, ShaderSourceError> ShaderSource::link() && {
    const trace::Span span("orvel::shader::shader", "link");
    // The texts go when `link` returns, whatever the outcome.
    const auto sources = std::exchange(sources_, {});

    std::vector<Shader> shaders;
    // Vertex is compiled before fragment, and a stage without text is skipped. The first compile
    // failure returns at once with that stage's log, and the shaders already compiled are deleted
    // along with the vector.
    for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
        const auto& text = sources[static_cast<std::size_t>(stage)];
        if (!text) continue;
        auto shader = compile(stage, *text);
        if (!shader) return std::unexpected(std::move(shader.error()));
        shaders.push_back(std::move(*shader));
    }

    Program program(gl().CreateProgram());
    for (Shader& shader : shaders) {
        // Deleted right after attaching: the program keeps it alive until
        // the program itself goes.
        const Shader attached = std::move(shader);
        gl().AttachShader(program.id(), attached.id());
    }
    // Locations only take effect at LinkProgram, so they must be bound before it; each input gets
    // its fixed location.
    for (const AttribInput input : all_attrib_inputs) {
        program.bind_attrib_location(attribute_name(input), location(input));
    }
    gl().LinkProgram(program.id());

    GLint status = 0;
    gl().GetProgramiv(program.id(), gl_enum::LINK_STATUS, &status);
    // On failure the program, and with it the attached shaders, is deleted when `program` goes out
    // of scope.
    if (status == 0) return std::unexpected(ShaderSourceError{ShaderSourceError::LinkError{}});
    return LinkedProgram::create(std::move(program));
}

} // namespace orvel::shader
