#pragma once

#include "window/glfw_api.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvel::testing {

// A scripted GLFW. While alive it replaces the GLFW table: calls are recorded
// as "name(args)", and the answers come from the public fields.
class FakeGlfw {
public:
    FakeGlfw();
    ~FakeGlfw();
    FakeGlfw(const FakeGlfw&) = delete;
    FakeGlfw& operator=(const FakeGlfw&) = delete;

    std::vector<std::string> calls;
    bool init_succeeds = true;
    bool has_monitor = true;
    bool create_succeeds = true;
    bool close_requested = false;
    int framebuffer_width = 1920; // what get_framebuffer_size reports
    int framebuffer_height = 1080;
    std::set<std::string> unresolvable; // entry points without an address
    // Runs inside create_window before it answers: a test throws from there
    // to stop a program at that point.
    std::function<void()> on_create_window;

    static FakeGlfw& active();

private:
    window::GlfwApi previous_;
};

} // namespace orvel::testing
