/*
 * Implements FakeGlfw. make_api builds a GLFW table of capture-free lambdas that log calls as text
 * on the active fake and answer from its fields, and construction installs that table while
 * keeping the one it replaced. Window and monitor handles are the addresses of two static buffers
 * and are not dereferenced here, so a handle is told apart only by comparing pointers.
 */
#include "support/fake_glfw.hpp"

#include "support/fake_gl.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace orvel::testing {

namespace {

// Only one FakeGlfw is tracked. The destructor sets this back to null rather than to an earlier
// fake.
FakeGlfw* current = nullptr;

// Distinct non-null stand-ins for GLFW's opaque objects.
alignas(16) unsigned char monitor_storage[16];
alignas(16) unsigned char window_storage[16];
GLFWmonitor* fake_monitor() { return reinterpret_cast<GLFWmonitor*>(monitor_storage); }
GLFWwindow* fake_window() { return reinterpret_cast<GLFWwindow*>(window_storage); }

void unreachable_entry_point() { std::abort(); }

void log(std::string call) { FakeGlfw::active().calls.push_back(std::move(call)); }

const char* window_name(GLFWwindow* window) { return window == fake_window() ? "window" : "other"; }

// get_proc_address, window_should_close and get_framebuffer_size answer without logging, so
// loading functions and polling each frame add nothing to calls.
window::GlfwApi make_api() {
    return {
        .init_hint = [](int hint, int value) { log(fmt::format("init_hint({:#x}, {:#x})", hint, value)); },
        .init = []() -> int {
            log("init()");
            return FakeGlfw::active().init_succeeds ? 1 : 0;
        },
        .terminate = [] { log("terminate()"); },
        .window_hint = [](int hint, int value) { log(fmt::format("window_hint({:#x}, {:#x})", hint, value)); },
        .get_primary_monitor = []() -> GLFWmonitor* {
            log("get_primary_monitor()");
            return FakeGlfw::active().has_monitor ? fake_monitor() : nullptr;
        },
        .create_window = [](int width, int height, const char* title, GLFWmonitor* monitor,
                            GLFWwindow* share) -> GLFWwindow* {
            log(fmt::format("create_window({}, {}, \"{}\", {}, {})", width, height, title,
                            monitor == fake_monitor() ? "primary" : "other", share == nullptr ? "null" : "share"));
            // The hook runs after the call is logged, so a test that throws from it still finds
            // create_window in calls.
            if (FakeGlfw::active().on_create_window) FakeGlfw::active().on_create_window();
            return FakeGlfw::active().create_succeeds ? fake_window() : nullptr;
        },
        .make_context_current =
            [](GLFWwindow* window) { log(fmt::format("make_context_current({})", window_name(window))); },
        .get_proc_address = [](const char* name) -> void* {
            // Names listed as unresolvable give null. With a FakeGl installed, its recording entry
            // is returned. Any other name gets a function that aborts when called, so loading
            // succeeds but calling an unfaked function stops the test.
            if (FakeGlfw::active().unresolvable.contains(name)) return nullptr;
            if (FakeGl::installed() != nullptr) {
                if (void* entry = FakeGl::entry_point(name)) return entry;
            }
            return reinterpret_cast<void*>(&unreachable_entry_point);
        },
        .destroy_window = [](GLFWwindow* window) { log(fmt::format("destroy_window({})", window_name(window))); },
        .poll_events = [] { log("poll_events()"); },
        .window_should_close = [](GLFWwindow*) -> int { return FakeGlfw::active().close_requested ? 1 : 0; },
        .swap_buffers = [](GLFWwindow* window) { log(fmt::format("swap_buffers({})", window_name(window))); },
        .get_framebuffer_size =
            [](GLFWwindow*, int* width, int* height) {
                *width = FakeGlfw::active().framebuffer_width;
                *height = FakeGlfw::active().framebuffer_height;
            },
    };
}

} // namespace

FakeGlfw::FakeGlfw() : previous_(window::install_glfw_api(make_api())) { current = this; }

FakeGlfw::~FakeGlfw() {
    window::install_glfw_api(previous_);
    current = nullptr;
}

FakeGlfw& FakeGlfw::active() {
    if (current == nullptr) {
        fmt::print(stderr, "a GLFW call arrived with no FakeGlfw installed\n");
        std::abort();
    }
    return *current;
}

} // namespace orvel::testing
