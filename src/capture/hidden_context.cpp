#include "capture/hidden_context.hpp"

#include "opengl/gl.hpp"
#include "window/glfw_api.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <utility>

namespace orvel::capture {

std::expected<HiddenContext, std::string> HiddenContext::create(bool debug) {
    auto glfw = window::Glfw::init();
    if (!glfw) return std::unexpected("GLFW cannot start: there is no display (run it inside scripts/vdesk)");
    const auto& api = window::glfw();
    api.window_hint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    api.window_hint(GLFW_CONTEXT_VERSION_MINOR, 6);
    api.window_hint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    api.window_hint(GLFW_VISIBLE, GLFW_FALSE);
    if (debug) api.window_hint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    GLFWwindow* window = api.create_window(16, 16, "orvel-capture", nullptr, nullptr);
    if (window == nullptr) return std::unexpected("the display offers no OpenGL 4.6 core context");
    api.make_context_current(window);
    HiddenContext context(std::move(*glfw), window);
    opengl::load_functions(api.get_proc_address);
    if (debug) {
        auto watch = GlDebugWatch::install();
        if (!watch) return std::unexpected(std::move(watch.error()));
        context.debug_watch_ = std::move(*watch);
    }
    return context;
}

HiddenContext::HiddenContext(HiddenContext&& other) noexcept
    : glfw_(std::move(other.glfw_)), debug_watch_(std::move(other.debug_watch_)),
      window_(std::exchange(other.window_, nullptr)) {}

std::optional<std::string_view> HiddenContext::first_gl_error() const noexcept {
    return debug_watch_ ? debug_watch_->first_error() : std::nullopt;
}

HiddenContext::~HiddenContext() {
    if (window_ != nullptr) window::glfw().destroy_window(window_);
}

} // namespace orvel::capture
