#include "opengl/gl.hpp"

#include <GL/glcorearb.h>

#include <gtest/gtest.h>

#include <cstdint>

// Every constant of the program's list has the value the Khronos header gives
// its name. The program never includes that header (its GL_ macros would meet
// whatever else a translation unit pulls in); this test is where it is read.
namespace {

struct Token {
    const char* name;
    std::int64_t ours;
    std::int64_t khronos;
};

// `ours` is the expanded constant, not the list's literal, so the expansion
// in gl.hpp is checked as well.
constexpr Token tokens[] = {
#define ORVEL_GL_TOKEN(type, name, value)                                                                              \
    {#name, static_cast<std::int64_t>(orvel::opengl::gl_enum::name), static_cast<std::int64_t>(GL_##name)},
#include "opengl/gl_tokens.inc"
#undef ORVEL_GL_TOKEN
};

TEST(GlTokens, EveryEntryHasTheKhronosValue) {
    for (const Token& token : tokens) {
        EXPECT_EQ(token.ours, token.khronos) << "GL_" << token.name;
    }
}

} // namespace
