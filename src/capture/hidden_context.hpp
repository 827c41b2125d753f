#pragma once

#include "capture/gl_debug.hpp"
#include "window/glfw.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct GLFWwindow;

namespace orvel::capture {

// An OpenGL 4.6 core context on a small hidden window, current on this
// thread, with the GL function table loaded from it. The capture draws into
// its own framebuffer, so the window is never shown and its size is moot;
// this works in a virtual desktop and on a real one alike.
class HiddenContext {
public:
    // With `debug`, a debug context whose driver reports each problem it sees
    // (see GlDebugWatch).
    [[nodiscard]] static std::expected<HiddenContext, std::string> create(bool debug = false);

    HiddenContext(const HiddenContext&) = delete;
    HiddenContext& operator=(const HiddenContext&) = delete;
    HiddenContext(HiddenContext&& other) noexcept;
    HiddenContext& operator=(HiddenContext&&) = delete;
    ~HiddenContext();

    // The first error the driver reported on a debug context; always empty
    // on another.
    [[nodiscard]] std::optional<std::string_view> first_gl_error() const noexcept;

private:
    HiddenContext(window::Glfw glfw, GLFWwindow* window) noexcept : glfw_(std::move(glfw)), window_(window) {}

    window::Glfw glfw_;                         // outlives the window: declared first, released last
    std::unique_ptr<GlDebugWatch> debug_watch_; // outlives the context the driver calls it from
    GLFWwindow* window_ = nullptr;
};

} // namespace orvel::capture
