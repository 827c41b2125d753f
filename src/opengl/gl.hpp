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

// The few GL constants the program names, without the GL_ prefix so that
// they never meet the macros of a system GL header.
namespace orvel::opengl::gl_enum {

inline constexpr GLbitfield DEPTH_BUFFER_BIT = 0x0100;
inline constexpr GLbitfield COLOR_BUFFER_BIT = 0x4000;
inline constexpr GLenum DEPTH_TEST = 0x0B71;
inline constexpr GLenum MAX_TEXTURE_IMAGE_UNITS = 0x8872;
inline constexpr GLenum MAX_COMBINED_TEXTURE_IMAGE_UNITS = 0x8B4D;
inline constexpr GLenum RGBA = 0x1908;
inline constexpr GLenum UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum TRIANGLES = 0x0004;
inline constexpr GLenum UNSIGNED_SHORT = 0x1403;
inline constexpr GLenum FLOAT = 0x1406;
inline constexpr GLenum RED = 0x1903;
inline constexpr GLenum RGB = 0x1907;
inline constexpr GLenum TEXTURE_2D = 0x0DE1;
inline constexpr GLenum TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLint NEAREST = 0x2600;
inline constexpr GLint LINEAR = 0x2601;
inline constexpr GLint NEAREST_MIPMAP_NEAREST = 0x2700;
inline constexpr GLint LINEAR_MIPMAP_LINEAR = 0x2703;
inline constexpr GLenum UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum WRITE_ONLY = 0x88BA;
inline constexpr GLenum NO_ERROR = 0;
inline constexpr GLuint INVALID_INDEX = 0xFFFFFFFF;
inline constexpr GLenum COMPILE_STATUS = 0x8B81;
inline constexpr GLenum LINK_STATUS = 0x8B82;
inline constexpr GLenum INFO_LOG_LENGTH = 0x8B84;
inline constexpr GLenum ACTIVE_UNIFORMS = 0x8B86;
inline constexpr GLenum ACTIVE_UNIFORM_MAX_LENGTH = 0x8B87;
inline constexpr GLenum ACTIVE_ATTRIBUTES = 0x8B89;
inline constexpr GLenum ACTIVE_ATTRIBUTE_MAX_LENGTH = 0x8B8A;
inline constexpr GLenum FRAMEBUFFER = 0x8D40;
inline constexpr GLenum RENDERBUFFER = 0x8D41;
inline constexpr GLenum FRAMEBUFFER_COMPLETE = 0x8CD5;
inline constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
inline constexpr GLenum DEPTH_ATTACHMENT = 0x8D00;
inline constexpr GLenum RGBA8 = 0x8058;
inline constexpr GLenum DEPTH_COMPONENT24 = 0x81A6;
inline constexpr GLenum PACK_ALIGNMENT = 0x0D05;
inline constexpr GLenum READ_ONLY = 0x88B8;
inline constexpr GLenum SYNC_GPU_COMMANDS_COMPLETE = 0x9117;
inline constexpr GLbitfield SYNC_FLUSH_COMMANDS_BIT = 0x00000001;
inline constexpr GLenum WAIT_FAILED = 0x911D;

} // namespace orvel::opengl::gl_enum
