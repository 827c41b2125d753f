#pragma once

#include "capture/gl_debug.hpp"
#include "window/glfw.hpp"
#include "window/window.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    HiddenContext(HiddenContext&& other) noexcept = default;
    HiddenContext& operator=(HiddenContext&&) = delete;
    ~HiddenContext() = default;

    // The first error the driver reported on a debug context; always empty
    // on another.
    [[nodiscard]] std::optional<std::string_view> first_gl_error() const noexcept;

private:
    explicit HiddenContext(window::Window window) noexcept : window_(std::move(window)) {}

    // The driver calls the watch until the context goes: declared first, so
    // the window is destroyed before it.
    std::unique_ptr<GlDebugWatch> debug_watch_;
    window::Window window_; // holds its own reference to GLFW
};

} // namespace orvel::capture
