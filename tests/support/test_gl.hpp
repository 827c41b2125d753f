#pragma once

#include "opengl/gl.hpp"

#include <expected>
#include <string>

namespace orvel::testing {

// The tests' own GL table: the read-back queries with which desktop tests
// check what the program left in GL, and which the program never calls.
// GlContext fills it when its context is current and empties it when the
// context goes, as it does with the program's table.
struct TestGlFunctions {
    using GLboolean = opengl::GLboolean;
    using GLchar = opengl::GLchar;
    using GLenum = opengl::GLenum;
    using GLint = opengl::GLint;
    using GLintptr = opengl::GLintptr;
    using GLsizei = opengl::GLsizei;
    using GLsizeiptr = opengl::GLsizeiptr;
    using GLuint = opengl::GLuint;
    using GLubyte = unsigned char;

#define ORVEL_TEST_GL_FUNCTION(ret, name, params) ret(*name) params = nullptr;
#include "support/test_gl_functions.inc"
#undef ORVEL_TEST_GL_FUNCTION
};

// Every entry resolved through `loader`, or the first name it has no address
// for.
[[nodiscard]] std::expected<TestGlFunctions, std::string> load_test_functions(opengl::ProcLoader loader);

// Replaces the tests' table; returns the previous one.
TestGlFunctions install_test_functions(const TestGlFunctions& functions) noexcept;

[[nodiscard]] const TestGlFunctions& test_gl() noexcept;

} // namespace orvel::testing
