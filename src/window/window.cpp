/*
 * Creates the program's GLFW window with a 4.6 core context and wraps its handle. create sets the
 * hints and looks for a monitor only when fullscreen. It then creates the window, takes ownership,
 * makes the context current and only then loads the GL functions, which need a current context.
 * Each window holds a Glfw copy so the library outlives it, and moves leave the source handle null
 * so only one object destroys it.
 */
#include "window/window.hpp"

#include "opengl/gl.hpp"
#include "window/glfw_api.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace orvel::window {

std::optional<Window> Window::create(const Glfw& glfw_handle, const WindowOptions& options) {
    const GlfwApi& api = glfw();
    api.window_hint(glfw_enum::OPENGL_PROFILE, glfw_enum::OPENGL_CORE_PROFILE);
    api.window_hint(glfw_enum::CONTEXT_VERSION_MAJOR, 4);
    api.window_hint(glfw_enum::CONTEXT_VERSION_MINOR, 6);
    if (options.fullscreen) api.window_hint(glfw_enum::DECORATED, glfw_enum::FALSE);
    if (!options.visible) api.window_hint(glfw_enum::VISIBLE, glfw_enum::FALSE);
    if (options.debug) api.window_hint(glfw_enum::OPENGL_DEBUG_CONTEXT, glfw_enum::TRUE);

    GLFWmonitor* monitor = nullptr;
    if (options.fullscreen) {
        // A non-null monitor makes create_window open fullscreen on it; with no primary monitor
        // there is no window to make.
        monitor = api.get_primary_monitor();
        if (monitor == nullptr) return std::nullopt;
    }
    // The title view need not end in a null character, so it is copied into a string before c_str
    // is used.
    const std::string title(options.title);
    GLFWwindow* handle = api.create_window(static_cast<int>(options.width), static_cast<int>(options.height),
                                           title.c_str(), monitor, nullptr);
    if (handle == nullptr) return std::nullopt;

    // Owned from here on, so a fatal stop while loading still destroys it.
    Window window(handle, glfw_handle, options.width, options.height);
    api.make_context_current(handle);
    opengl::load_functions(api.get_proc_address);
    return window;
}

Window::Window(GLFWwindow* handle, Glfw glfw_handle, std::uint32_t w, std::uint32_t h) noexcept
    : width(w), height(h), glfw_(std::move(glfw_handle)), handle_(handle) {}

Window::Window(Window&& other) noexcept
    : width(other.width), height(other.height), glfw_(std::move(other.glfw_)),
      handle_(std::exchange(other.handle_, nullptr)) {}

// Destroys this window first, while its own Glfw reference still counts, before taking the other
// window's handle and reference.
Window& Window::operator=(Window&& other) noexcept {
    if (this != &other) {
        destroy();
        width = other.width;
        height = other.height;
        handle_ = std::exchange(other.handle_, nullptr);
        glfw_ = std::move(other.glfw_);
    }
    return *this;
}

Window::~Window() { destroy(); }

void Window::destroy() noexcept {
    if (handle_ != nullptr) glfw().destroy_window(std::exchange(handle_, nullptr));
}

bool Window::should_close() const { return glfw().window_should_close(handle_) != 0; }

void Window::swap_buffers() const { glfw().swap_buffers(handle_); }

FramebufferSize Window::framebuffer_size() const {
    int w = 0;
    int h = 0;
    glfw().get_framebuffer_size(handle_, &w, &h);
    // A minimised window reports 0 x 0; GLFW never reports negative sizes.
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

} // namespace orvel::window
