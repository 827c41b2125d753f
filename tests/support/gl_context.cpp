#include "support/gl_context.hpp"

#include "support/test_gl.hpp"
#include "window/glfw.hpp"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <utility>

namespace orvel::testing {

namespace {

std::string glfw_failure(const char* what) {
    const char* description = nullptr;
    glfwGetError(&description);
    return std::string(what) + ": " + (description != nullptr ? description : "no description");
}

void* load(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

} // namespace

std::expected<GlContext, std::string> GlContext::create(int width, int height) {
    // The platform as the program takes it (window::Glfw::init): left to
    // choose, GLFW tries Wayland first, and libwayland complains on stderr
    // when the session has no runtime folder.
    const bool wayland = window::session_platform(std::getenv("WAYLAND_DISPLAY")) == window::Platform::Wayland;
    glfwInitHint(GLFW_PLATFORM, wayland ? GLFW_PLATFORM_WAYLAND : GLFW_PLATFORM_X11);
    glfwInitHint(GLFW_WAYLAND_LIBDECOR, GLFW_WAYLAND_DISABLE_LIBDECOR);
    if (glfwInit() == GLFW_FALSE) return std::unexpected(glfw_failure("glfwInit failed"));
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(width, height, "orvel test", nullptr, nullptr);
    if (window == nullptr) {
        std::string reason = glfw_failure("no OpenGL 4.6 core context");
        glfwTerminate();
        return std::unexpected(std::move(reason));
    }
    glfwMakeContextCurrent(window);
    const opengl::GlFunctions previous = opengl::install_functions({});
    GlContext context(window, previous);
    opengl::load_functions(&load);
    auto test_functions = load_test_functions(&load);
    if (!test_functions) return std::unexpected(std::move(test_functions.error()));
    install_test_functions(*test_functions);
    return context;
}

GlContext::GlContext(GLFWwindow* window, const opengl::GlFunctions& previous) noexcept
    : window_(window), previous_(previous) {}

GlContext::GlContext(GlContext&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)), previous_(other.previous_) {}

GlContext::~GlContext() {
    if (window_ == nullptr) return;
    install_test_functions({});
    opengl::install_functions(previous_);
    glfwDestroyWindow(window_);
    glfwTerminate();
}

std::vector<opengl::GLenum> drain_gl_errors() {
    std::vector<opengl::GLenum> errors;
    // GL_CONTEXT_LOST keeps coming back; a bound keeps this from spinning.
    for (int i = 0; i < 32; ++i) {
        const opengl::GLenum error = gl().GetError();
        if (error == 0) break;
        errors.push_back(error);
    }
    return errors;
}

void GlTest::SetUp() {
    auto created = GlContext::create();
    ASSERT_TRUE(created.has_value()) << created.error() << " (run inside scripts/vdesk)";
    context.emplace(std::move(*created));
}

void GlTest::TearDown() { context.reset(); }

} // namespace orvel::testing
