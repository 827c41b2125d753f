#include "support/fake_gl.hpp"

#include <fmt/format.h>

#include <concepts>
#include <cstdlib>
#include <type_traits>

namespace orvel::testing {

namespace {

FakeGl* current = nullptr;

template <typename T>
std::string format_arg(T value) {
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return value == nullptr ? "null" : fmt::format("\"{}\"", value);
    } else if constexpr (std::is_pointer_v<T>) {
        return value == nullptr ? "null" : "ptr";
    } else if constexpr (std::is_floating_point_v<T>) {
        return fmt::format("{}", value);
    } else {
        return fmt::format("{}", +value);
    }
}

template <typename... A>
void record(const char* name, A... args) {
    std::string call = name;
    call += '(';
    bool first = true;
    ((call += (first ? "" : ", ") + format_arg(args), first = false), ...);
    call += ')';
    FakeGl::active().calls.push_back(std::move(call));
}

template <const char* Name, typename Sig>
struct Recorder;

template <const char* Name, typename R, typename... A>
struct Recorder<Name, R (*)(A...)> {
    static R call(A... args) {
        record(Name, args...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

#define ORVEL_GL_FUNCTION(ret, name, params) constexpr char name_##name[] = #name;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION

void fill_names(opengl::GLsizei n, opengl::GLuint* names) {
    for (opengl::GLsizei i = 0; i < n; ++i) names[i] = FakeGl::active().next_name++;
}

opengl::GlFunctions make_table() {
    opengl::GlFunctions table;
#define ORVEL_GL_FUNCTION(ret, name, params) \
    table.name = &Recorder<name_##name, decltype(table.name)>::call;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION

    table.GetIntegerv = [](opengl::GLenum pname, opengl::GLint* data) {
        record("GetIntegerv", pname, data);
        const auto& integers = FakeGl::active().integers;
        const auto found = integers.find(pname);
        *data = found == integers.end() ? 0 : found->second;
    };
    table.GenBuffers = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("GenBuffers", n, names);
        fill_names(n, names);
    };
    table.GenVertexArrays = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("GenVertexArrays", n, names);
        fill_names(n, names);
    };
    table.CreateTextures = [](opengl::GLenum target, opengl::GLsizei n, opengl::GLuint* names) {
        record("CreateTextures", target, n, names);
        fill_names(n, names);
    };
    table.CreateProgram = []() -> opengl::GLuint {
        record("CreateProgram");
        return FakeGl::active().next_name++;
    };
    table.CreateShader = [](opengl::GLenum type) -> opengl::GLuint {
        record("CreateShader", type);
        return FakeGl::active().next_name++;
    };
    return table;
}

} // namespace

FakeGl::FakeGl() : previous_(opengl::install_functions(make_table())) { current = this; }

FakeGl::~FakeGl() {
    opengl::install_functions(previous_);
    current = nullptr;
}

FakeGl& FakeGl::active() {
    if (current == nullptr) {
        fmt::print(stderr, "a GL call arrived with no FakeGl installed\n");
        std::abort();
    }
    return *current;
}

} // namespace orvel::testing
