/*
 * Builds and tears down the desktop tests' GL context. create starts GLFW, puts an empty program
 * table into the process, opens a hidden window that loads its own table, then loads and installs
 * the tests' table. The destructor works in reverse: it empties the tests' table, restores the
 * program table saved at creation, then closes the window. A moved-from context holds no window,
 * so its destructor does nothing. GlTest makes one of these per test, and drain_gl_errors empties
 * GL's error queue.
 */
#include "support/gl_context.hpp"

#include "support/test_gl.hpp"
#include "window/glfw.hpp"
#include "window/glfw_api.hpp"

#include <utility>

namespace orvel::testing {

std::expected<GlContext, std::string> GlContext::create(const GlContextOptions& options) {
    auto glfw = window::Glfw::init();
    if (!glfw) return std::unexpected("GLFW cannot start: there is no display");
    // The window loads the program's table into the process's; the one it
    // replaces comes back when the context goes.
    const opengl::GlFunctions previous = opengl::install_functions({});
    auto window = window::Window::create(*glfw, {.width = options.width,
                                                 .height = options.height,
                                                 .visible = false,
                                                 .fullscreen = false,
                                                 .debug = options.debug,
                                                 .title = "orvel test"});
    if (!window) {
        opengl::install_functions(previous);
        return std::unexpected("the display offers no OpenGL 4.6 core context");
    }
    // The context owns the window before the tests' table loads, so when that load fails, its
    // destructor still restores the program table.
    GlContext context(std::move(*window), previous);
    auto test_functions = load_test_functions(window::glfw().get_proc_address);
    if (!test_functions) return std::unexpected(std::move(test_functions.error()));
    install_test_functions(*test_functions);
    return context;
}

GlContext::GlContext(window::Window window, const opengl::GlFunctions& previous) noexcept
    : window_(std::move(window)), previous_(previous) {}

GlContext::GlContext(GlContext&& other) noexcept
    : window_(std::exchange(other.window_, std::nullopt)), previous_(other.previous_) {}

GlContext::~GlContext() {
    if (!window_) return;
    install_test_functions({});
    opengl::install_functions(previous_);
    window_.reset();
}

std::vector<opengl::GLenum> drain_gl_errors() {
    std::vector<opengl::GLenum> errors;
    // GL_CONTEXT_LOST keeps coming back; a bound keeps this from spinning.
    for (int i = 0; i < 32; ++i) {
        const opengl::GLenum error = gl().GetError();
        // 0 is GL_NO_ERROR; the first zero means the queue is empty.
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
