#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

namespace orvel::window {

enum class GlfwError { Internal };

[[nodiscard]] std::string_view text_name(GlfwError error) noexcept;

enum class Platform { X11, Wayland };

// The display system the session offers: Wayland where WAYLAND_DISPLAY names
// a compositor (a null or empty value names none), X11 otherwise.
[[nodiscard]] Platform session_platform(const char* wayland_display) noexcept;

// A reference to the initialised GLFW library. Copies share it through a
// process-wide count of live handles; the last one to go terminates GLFW.
class Glfw {
public:
    // glfwInit without an error callback, on the platform session_platform
    // picks from the environment, with libdecor left unloaded.
    [[nodiscard]] static std::expected<Glfw, GlfwError> init();

    Glfw(const Glfw& other) noexcept;
    Glfw(Glfw&& other) noexcept;
    Glfw& operator=(const Glfw& other) noexcept;
    Glfw& operator=(Glfw&& other) noexcept;
    ~Glfw();

    // Event polling belongs to the library, not to a window.
    void poll_events() const;

    [[nodiscard]] static std::size_t live_handles() noexcept;

private:
    Glfw() noexcept;
    void release() noexcept;

    bool held_ = false;
};

} // namespace orvel::window
