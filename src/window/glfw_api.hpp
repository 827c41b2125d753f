#pragma once

struct GLFWmonitor;
struct GLFWwindow;

// The GLFW calls the program makes, in one replaceable table, so that tests
// can check the window's creation sequence and its failure paths without a
// display. The default table calls GLFW.
namespace orvel::window {

struct GlfwApi {
    void (*init_hint)(int hint, int value) = nullptr;
    int (*init)() = nullptr;
    void (*terminate)() = nullptr;
    void (*window_hint)(int hint, int value) = nullptr;
    GLFWmonitor* (*get_primary_monitor)() = nullptr;
    GLFWwindow* (*create_window)(int width, int height, const char* title, GLFWmonitor* monitor,
                                 GLFWwindow* share) = nullptr;
    void (*make_context_current)(GLFWwindow* window) = nullptr;
    void* (*get_proc_address)(const char* name) = nullptr;
    void (*destroy_window)(GLFWwindow* window) = nullptr;
    void (*poll_events)() = nullptr;
    int (*window_should_close)(GLFWwindow* window) = nullptr;
    void (*swap_buffers)(GLFWwindow* window) = nullptr;
    void (*get_framebuffer_size)(GLFWwindow* window, int* width, int* height) = nullptr;
};

[[nodiscard]] const GlfwApi& glfw() noexcept;

// Replaces the table (tests); returns the previous one.
GlfwApi install_glfw_api(const GlfwApi& api) noexcept;

} // namespace orvel::window

// The GLFW constants the program names, without the GLFW_ prefix so that they
// never meet the macros of GLFW's header.
namespace orvel::window::glfw_enum {

#define ORVEL_GLFW_TOKEN(name, value) inline constexpr int name = value;
#include "window/glfw_tokens.inc"
#undef ORVEL_GLFW_TOKEN

} // namespace orvel::window::glfw_enum
