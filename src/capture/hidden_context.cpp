/*
 * Starts GLFW, opens a hidden 16×16 window for its GL context and, when asked, installs the debug
 * watch on that context; each failure returns one line for the user.
 */
#include "capture/hidden_context.hpp"

#include <utility>

namespace orvel::capture {

std::expected<HiddenContext, std::string> HiddenContext::create(bool debug) {
    auto glfw = window::Glfw::init();
    if (!glfw) return std::unexpected("GLFW cannot start: there is no display (run it inside scripts/vdesk)");
    auto window = window::Window::create(
        *glfw,
        {.width = 16, .height = 16, .visible = false, .fullscreen = false, .debug = debug, .title = "orvel-capture"});
    if (!window) return std::unexpected("the display offers no OpenGL 4.6 core context");
    HiddenContext context(std::move(*window));
    if (debug) {
        // This runs only after the window exists, because install checks the context that is
        // current and so needs the window's context in place.
        auto watch = GlDebugWatch::install();
        if (!watch) return std::unexpected(std::move(watch.error()));
        context.debug_watch_ = std::move(*watch);
    }
    return context;
}

std::optional<std::string_view> HiddenContext::first_gl_error() const noexcept {
    // A context made without debug has no watch, so it reports nothing.
    return debug_watch_ ? debug_watch_->first_error() : std::nullopt;
}

} // namespace orvel::capture
