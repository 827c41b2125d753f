#include "window/glfw.hpp"

#include "window/glfw_api.hpp"

#include <cstdlib>
#include <utility>

namespace orvel::window {

namespace {
// GLFW lives on the main thread only, so a plain counter serves.
std::size_t live = 0;
constexpr int glfw_true = 1;
} // namespace

std::string_view text_name(GlfwError error) noexcept {
    switch (error) {
    case GlfwError::Internal: return "Internal";
    }
    return "Internal";
}

Platform session_platform(const char* wayland_display) noexcept {
    const bool named = wayland_display != nullptr && *wayland_display != '\0';
    return named ? Platform::Wayland : Platform::X11;
}

std::expected<Glfw, GlfwError> Glfw::init() {
    const GlfwApi& api = glfw();
    // One platform only: left to choose, GLFW would try Wayland first and
    // fall back to X11, and a failed Wayland connection lets libwayland print
    // a line of its own (no XDG_RUNTIME_DIR) before GLFW's error.
    const bool wayland = session_platform(std::getenv("WAYLAND_DISPLAY")) == Platform::Wayland;
    api.init_hint(glfw_enum::PLATFORM, wayland ? glfw_enum::PLATFORM_WAYLAND : glfw_enum::PLATFORM_X11);
    // libdecor draws decorations a fullscreen window never shows, and prints
    // to stderr when it finds no plugins.
    api.init_hint(glfw_enum::WAYLAND_LIBDECOR, glfw_enum::WAYLAND_DISABLE_LIBDECOR);
    if (api.init() != glfw_true) return std::unexpected(GlfwError::Internal);
    return Glfw();
}

Glfw::Glfw() noexcept : held_(true) { ++live; }

Glfw::Glfw(const Glfw& other) noexcept : held_(other.held_) {
    if (held_) ++live;
}

Glfw::Glfw(Glfw&& other) noexcept : held_(std::exchange(other.held_, false)) {}

Glfw& Glfw::operator=(const Glfw& other) noexcept {
    if (this != &other) {
        if (other.held_) ++live;
        release();
        held_ = other.held_;
    }
    return *this;
}

Glfw& Glfw::operator=(Glfw&& other) noexcept {
    if (this != &other) {
        release();
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

Glfw::~Glfw() { release(); }

void Glfw::release() noexcept {
    if (!std::exchange(held_, false)) return;
    if (--live == 0) glfw().terminate();
}

void Glfw::poll_events() const { glfw().poll_events(); }

std::size_t Glfw::live_handles() noexcept { return live; }

} // namespace orvel::window
