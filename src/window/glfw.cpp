#include "window/glfw.hpp"

#include "window/glfw_api.hpp"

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

std::expected<Glfw, GlfwError> Glfw::init() {
    if (glfw().init() != glfw_true) return std::unexpected(GlfwError::Internal);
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
