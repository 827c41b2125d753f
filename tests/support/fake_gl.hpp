#pragma once

#include "opengl/gl.hpp"

#include <map>
#include <string>
#include <vector>

namespace orvel::testing {

// A recording stand-in for the GL driver. While alive it is the process's GL
// function table: every call is appended to `calls` as "Name(arg, ...)" with
// integers in decimal, strings quoted and pointers as "ptr" or "null".
// Gen*/Create* calls hand out fresh names; GetIntegerv answers from
// `integers` (0 when absent).
class FakeGl {
public:
    FakeGl();
    ~FakeGl();
    FakeGl(const FakeGl&) = delete;
    FakeGl& operator=(const FakeGl&) = delete;

    std::vector<std::string> calls;
    std::map<opengl::GLenum, opengl::GLint> integers;
    opengl::GLuint next_name = 1;

    // The active fake; calls arriving with none installed are a test bug.
    static FakeGl& active();

private:
    opengl::GlFunctions previous_;
};

} // namespace orvel::testing
