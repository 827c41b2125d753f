#pragma once

#include "window/glfw.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

struct GLFWwindow;

namespace orvel::window {

struct FramebufferSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const FramebufferSize&) const = default;
};

// What a window is made as. The defaults are the demo's: shown fullscreen on
// the primary monitor, undecorated. The capture and the benchmarks draw
// without showing anything, in a hidden window on the desktop.
struct WindowOptions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool visible = true;
    bool fullscreen = true;
    // A debug context, whose driver can report each problem it sees.
    bool debug = false;
    // Must outlive the call only.
    std::string_view title = "Orvel";
};

// A window with an OpenGL 4.6 core context that stays current on the main
// thread: the one way the program, the capture and the benchmarks make a
// context.
class Window {
public:
    // Sets the window hints, creates the window, makes its context current and
    // loads the OpenGL function table (a missing entry point is a fatal stop).
    // Empty when a fullscreen window finds no primary monitor or the window
    // cannot be created.
    [[nodiscard]] static std::optional<Window> create(const Glfw& glfw, const WindowOptions& options);

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    Window(Window&& other) noexcept;
    Window& operator=(Window&& other) noexcept;
    ~Window();

    [[nodiscard]] bool should_close() const;
    void swap_buffers() const;

    // The drawable's size in pixels as it is now. It can differ from the size
    // asked for (a monitor without that mode, a scaled desktop) and change
    // during the run, so the viewport and the aspect ratio follow it.
    [[nodiscard]] FramebufferSize framebuffer_size() const;

    // The sizes asked for at creation.
    std::uint32_t width = 0;
    std::uint32_t height = 0;

private:
    Window(GLFWwindow* handle, Glfw glfw, std::uint32_t width, std::uint32_t height) noexcept;
    void destroy() noexcept;

    // Keeps GLFW initialised until the destructor has destroyed the window.
    Glfw glfw_;
    GLFWwindow* handle_ = nullptr;
};

} // namespace orvel::window
