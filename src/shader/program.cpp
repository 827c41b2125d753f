/*
 * Turns a linked GL program into a LinkedProgram: after draining stale errors, create enumerates
 * the active attributes and uniforms, gives each sampler uniform its own run of texture units, and
 * ties the FrameData uniform block to the shared frame binding point. Each name is read into a
 * buffer sized by the program's maximum name length; an entry whose query raises a GL error is
 * skipped, and an unknown type is a fatal stop.
 */
#include "shader/program.hpp"

#include "core/fatal.hpp"
#include "core/text_form.hpp"
#include "opengl/uniform_buffer.hpp"
#include "shader/gl_text.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace orvel::shader {

namespace {

namespace gl_enum = opengl::gl_enum;

using opengl::GLenum;
using opengl::GLint;
using opengl::GLsizei;
using opengl::GLuint;

GLint program_parameter(GLuint program, GLenum pname) {
    GLint value = 0;
    gl().GetProgramiv(program, pname, &value);
    return value;
}

GLint active_count(GLuint program, GLenum pname, std::string_view what) {
    const GLint count = program_parameter(program, pname);
    // A negative count would wrap in the unsigned loop bound and the reserve size below, so it
    // stops here.
    if (count < 0) fatal(std::string("negative count of active ") + std::string(what));
    return count;
}

// One active attribute or uniform as glGetActive* reports it.
struct ActiveVariable {
    std::string name;
    GLint size = 0;
    GLenum type = 0;
};

// glGetError answers with the oldest pending error of the context, whoever
// raised it: one left by an earlier, unrelated call would drop the first
// entry queried (the sampler, say, leaving the model untextured). GL keeps at
// most one flag per error code, and 4.6 has eight; the bound keeps a lost
// context, which may keep reporting, from holding the loop.
void drain_pending_errors() {
    constexpr int error_codes = 8;
    for (int i = 0; i < error_codes && gl().GetError() != gl_enum::NO_ERROR; ++i) {
    }
}

template <auto GetActive>
std::optional<ActiveVariable> query_active(GLuint program, GLuint index, GLenum max_length_pname) {
    const GLint max_length = std::max(program_parameter(program, max_length_pname), GLint{0});
    // The maximum length counts the terminating NUL, so a name of 8 characters gets a buffer of 9
    // and is trimmed back to 8 by the resize.
    std::string buffer(static_cast<std::size_t>(max_length), '\0');
    GLsizei length = 0;
    ActiveVariable variable;
    (gl().*GetActive)(program, index, max_length, &length, &variable.size, &variable.type, buffer.data());
    // An index whose query raised an error yields nothing, so its entry is skipped rather than
    // built from the outputs.
    if (gl().GetError() != gl_enum::NO_ERROR) return std::nullopt;
    // Never trust a reported length beyond the buffer GL was given.
    buffer.resize(static_cast<std::size_t>(std::clamp(length, GLsizei{0}, max_length)));
    variable.name = std::move(buffer);
    return variable;
}

std::vector<AttribEntry> query_attribs(GLuint program) {
    const GLint count = active_count(program, gl_enum::ACTIVE_ATTRIBUTES, "attributes");
    std::vector<AttribEntry> attribs;
    attribs.reserve(static_cast<std::size_t>(count));
    for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
        auto variable =
            query_active<&opengl::GlFunctions::GetActiveAttrib>(program, index, gl_enum::ACTIVE_ATTRIBUTE_MAX_LENGTH);
        // A skipped index leaves a gap: each later entry keeps its own enumeration index as its
        // location.
        if (!variable) continue;
        const auto type = attrib_type_from_gl(variable->type);
        if (!type) fatal("invalid value for attrib type");
        attribs.push_back(AttribEntry::create(std::move(variable->name), index, variable->size, *type));
    }
    return attribs;
}

std::vector<UniformEntry> query_uniforms(GLuint program) {
    const GLint count = active_count(program, gl_enum::ACTIVE_UNIFORMS, "uniforms");
    std::vector<UniformEntry> uniforms;
    uniforms.reserve(static_cast<std::size_t>(count));
    for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
        auto variable =
            query_active<&opengl::GlFunctions::GetActiveUniform>(program, index, gl_enum::ACTIVE_UNIFORM_MAX_LENGTH);
        if (!variable) continue;
        // The location is queried separately by name; texture_unit stays empty until
        // assign_texture_units fills it.
        const GLint location = gl().GetUniformLocation(program, gl_text(variable->name).c_str());
        const auto type = uniform_type_from_gl(variable->type);
        if (!type) fatal("invalid value for uniform type");
        uniforms.push_back({std::move(variable->name), location, variable->size, *type, std::nullopt});
    }
    return uniforms;
}

// Each sampler gets `size` consecutive units, in enumeration order, written
// into the program once; the program is not made current for it.
void assign_texture_units(GLuint program, std::vector<UniformEntry>& uniforms) {
    std::uint32_t next = 0;
    for (UniformEntry& uniform : uniforms) {
        if (!is_sampler(uniform.value_type)) continue;
        // The sum is taken in 64 bits, so next plus size cannot wrap before it is compared.
        if (uniform.size < 0 || next + static_cast<std::uint64_t>(uniform.size) > std::numeric_limits<GLint>::max()) {
            fatal("texture units of the sampler uniforms do not fit GLint");
        }
        std::vector<GLint> units(static_cast<std::size_t>(uniform.size));
        std::iota(units.begin(), units.end(), static_cast<GLint>(next));
        // Units go in enumeration order: a sampler of size 1 gets unit 0, a following array of 3
        // gets units 1, 2 and 3, and next becomes 4.
        gl().ProgramUniform1iv(program, uniform.location, uniform.size, units.data());
        // Only the first unit is recorded; an array sampler's further units follow it
        // consecutively.
        uniform.texture_unit = next;
        next += static_cast<std::uint32_t>(uniform.size);
    }
}

void bind_frame_block(GLuint program) {
    const GLuint index = gl().GetUniformBlockIndex(program, "FrameData");
    // A program without a FrameData block is left as it is.
    if (index == gl_enum::INVALID_INDEX) return;
    gl().UniformBlockBinding(program, index, opengl::frame_block_binding);
}

} // namespace

void Program::bind_attrib_location(std::string_view name, std::uint32_t location) const {
    // A name containing a NUL byte reaches GL as the empty string.
    gl().BindAttribLocation(id(), location, gl_text(name).c_str());
}

std::string describe(const Program& program) { return text_form::Wrapper("Program").field(program.id()).finish(); }

LinkedProgram::LinkedProgram(Program program, std::vector<UniformEntry> uniforms,
                             std::vector<AttribEntry> attribs) noexcept
    : program_(std::move(program)), known_uniforms_(std::move(uniforms)), known_attribs_(std::move(attribs)) {}

LinkedProgram LinkedProgram::create(Program program) {
    const GLuint id = program.id();
    // Pending errors are drained once, before the queries, so each GetError check in query_active
    // sees only what its own call raised.
    drain_pending_errors();
    std::vector<AttribEntry> attribs = query_attribs(id);
    std::vector<UniformEntry> uniforms = query_uniforms(id);
    // Needs the uniform locations that query_uniforms has just queried.
    assign_texture_units(id, uniforms);
    bind_frame_block(id);
    return LinkedProgram(std::move(program), std::move(uniforms), std::move(attribs));
}

const UniformEntry* LinkedProgram::find_uniform(std::string_view name) const noexcept {
    const auto found = std::ranges::find(known_uniforms_, name, &UniformEntry::name);
    // A linear, exact match; the pointer is into this program's own list.
    return found == known_uniforms_.end() ? nullptr : &*found;
}

std::string describe(const LinkedProgram& program) {
    return text_form::Record("LinkedProgram")
        .field("program", program.program())
        .field("known_uniforms", program.known_uniforms())
        .field("known_attribs", program.known_attribs())
        .finish();
}

} // namespace orvel::shader
