#pragma once

#include "window/glfw.hpp"

#include <expected>
#include <string>

struct GLFWwindow;

namespace orvel::capture {

// An OpenGL 4.6 core context on a small hidden window, current on this
// thread, with the GL function table loaded from it. The capture draws into
// its own framebuffer, so the window is never shown and its size is moot;
// this works in a virtual desktop and on a real one alike.
class HiddenContext {
public:
    [[nodiscard]] static std::expected<HiddenContext, std::string> create();

    HiddenContext(const HiddenContext&) = delete;
    HiddenContext& operator=(const HiddenContext&) = delete;
    HiddenContext(HiddenContext&& other) noexcept;
    HiddenContext& operator=(HiddenContext&&) = delete;
    ~HiddenContext();

private:
    HiddenContext(window::Glfw glfw, GLFWwindow* window) noexcept : glfw_(std::move(glfw)), window_(window) {}

    window::Glfw glfw_; // outlives the window: declared first, released last
    GLFWwindow* window_ = nullptr;
};

} // namespace orvel::capture
