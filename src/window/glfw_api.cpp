/*
 * Fills the replaceable GLFW call table with the real GLFW functions and lets tests swap in
 * another table.
 */
#include "window/glfw_api.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <utility>

namespace orvel::window {

namespace {

// glfwGetProcAddress returns a function-pointer type; the cast fits it to the void* signature that
// the table and OpenGL loading use.
void* proc_address(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

GlfwApi table{
    .init_hint = glfwInitHint,
    .init = glfwInit,
    .terminate = glfwTerminate,
    .window_hint = glfwWindowHint,
    .get_primary_monitor = glfwGetPrimaryMonitor,
    .create_window = glfwCreateWindow,
    .make_context_current = glfwMakeContextCurrent,
    .get_proc_address = proc_address,
    .destroy_window = glfwDestroyWindow,
    .poll_events = glfwPollEvents,
    .window_should_close = glfwWindowShouldClose,
    .swap_buffers = glfwSwapBuffers,
    .get_framebuffer_size = glfwGetFramebufferSize,
};

} // namespace

const GlfwApi& glfw() noexcept { return table; }

// std::exchange puts the new table in and hands back the old one, so a test can restore it
// afterwards.
GlfwApi install_glfw_api(const GlfwApi& api) noexcept { return std::exchange(table, api); }

} // namespace orvel::window
