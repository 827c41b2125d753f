// Frames per second drawn for real: the demo's rendering set-up and timeline
// in a hidden window of the given size, each frame cleared, drawn and
// finished, first for the start-up scene, then for the ring section. Needs a
// display with OpenGL 4.6 (run it inside scripts/vdesk on a machine without
// one). Prints one line per scene.
//
//   render_gl_fps [WIDTH HEIGHT [FRAMES]]     (default 1920 1080 120)

#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/frame_loop.hpp"
#include "opengl/gl.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Music time and a monotonic clock stepping one frame at a time; the swap
// waits for the GPU, so each pass is timed whole.
class SteppedSources final : public orvel::main::FrameSources {
public:
    SteppedSources(std::uint32_t width, std::uint32_t height, void (*finish)())
        : size_{width, height}, finish_(finish) {}

    void at(float t) noexcept {
        music_ = std::chrono::nanoseconds(std::llround(static_cast<double>(t) * 1e9));
        instant_ += std::chrono::nanoseconds(1'000'000'000 / 60);
    }
    bool should_close() override { return false; }
    void poll_events() override {}
    std::chrono::nanoseconds music_position() override { return music_; }
    Clock::time_point now() override { return instant_; }
    void swap_buffers() override { finish_(); }
    orvel::window::FramebufferSize framebuffer_size() override { return size_; }

private:
    orvel::window::FramebufferSize size_;
    void (*finish_)();
    std::chrono::nanoseconds music_{0};
    Clock::time_point instant_{};
};

// Draws `frames` frames from music time `t0` at 60 frames per second of
// music through the frame loop's own pass, and returns frames per second drawn.
double measure(orvel::main::Demo& demo, orvel::main::FrameClock& clock, float t0, int frames, std::uint32_t width,
               std::uint32_t height, void (*finish)()) {
    const float dt = 1.0F / 60.0F;
    SteppedSources sources(width, height, finish);
    clock.previous = Clock::time_point{};
    auto frame = [&](int n) {
        sources.at(t0 + static_cast<float>(n) * dt);
        (void)orvel::main::run_pass(sources, demo, clock);
    };
    for (int n = 0; n < 3; ++n) frame(n); // warm: first draws compile and upload
    const auto start = Clock::now();
    for (int n = 3; n < 3 + frames; ++n) frame(n);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(frames) / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint32_t width = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 1920;
    const std::uint32_t height = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1080;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 120;

    if (glfwInit() == GLFW_FALSE) {
        fmt::print(stderr, "render_gl_fps: no display\n");
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(static_cast<int>(width), static_cast<int>(height), "render_gl_fps", nullptr, nullptr);
    if (window == nullptr) {
        fmt::print(stderr, "render_gl_fps: no OpenGL 4.6 core context\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    orvel::opengl::load_functions([](const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); });
    const auto finish = reinterpret_cast<void (*)()>(glfwGetProcAddress("glFinish"));

    {
        namespace assets = orvel::main::assets;
        orvel::main::SeededBits random(1);
        auto demo = orvel::main::Demo::create(
            {assets::texture(), assets::vertex_shader(), assets::fragment_shader(), assets::model()}, width, height,
            [](std::string_view) {}, random);
        orvel::main::FrameClock clock;
        const double start_up = measure(demo, clock, 8.0F, frames, width, height, finish);
        fmt::print("start-up scene (2 flamingos), {}x{}: {:.1f} frames/s\n", width, height, start_up);

        // From 8 s to 40 s in one step: the timeline catches up on beats 32
        // and 64 and leaves the ring section, sixteen rings and E.
        const double rings = measure(demo, clock, 40.0F, frames, width, height, finish);
        fmt::print("ring section ({} nodes), {}x{}: {:.1f} frames/s\n", demo.scene().order().size(), width, height,
                   rings);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
