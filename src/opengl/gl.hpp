#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The one OpenGL function table of the process. Every GL call of the program
// goes through `orvel::gl()`, so tests can install a recording fake instead of
// a driver and check call sequences without a display.
namespace orvel::opengl {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLfloat = float;
using GLchar = char;
using GLintptr = std::ptrdiff_t;
using GLsizeiptr = std::ptrdiff_t;
using GLuint64 = std::uint64_t;
struct GlSyncObject; // opaque: GL hands out and takes back pointers to it
using GLsync = GlSyncObject*;
// What the driver calls with each debug message (glDebugMessageCallback).
using GLDEBUGPROC = void (*)(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                             const GLchar* message, const void* user_param);

struct GlFunctions {
#define ORVEL_GL_FUNCTION(ret, name, params) ret(*name) params = nullptr;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
};

// Looks up one entry point by its full name ("glViewport"); null when unknown.
using ProcLoader = void* (*)(const char* name);

// Resolves every entry of the table through `loader`. The first name without
// an address is a fatal stop naming it; nothing is left unresolved.
void load_functions(ProcLoader loader);

// Replaces the whole table (tests install a fake); returns the previous one.
GlFunctions install_functions(const GlFunctions& functions) noexcept;

namespace detail {
extern GlFunctions table;
}

} // namespace orvel::opengl

namespace orvel {

[[nodiscard]] inline const opengl::GlFunctions& gl() noexcept { return opengl::detail::table; }

} // namespace orvel

// The GL constants the program names, without the GL_ prefix so that they
// never meet the macros of a system GL header. Listed once, with their values,
// in gl_tokens.inc.
namespace orvel::opengl::gl_enum {

#define ORVEL_GL_TOKEN(type, name, value) inline constexpr type name = value;
#include "opengl/gl_tokens.inc"
#undef ORVEL_GL_TOKEN

} // namespace orvel::opengl::gl_enum
