// Frames per second drawn for real: the demo's rendering set-up and timeline
// in a hidden window of the given size, each frame cleared, drawn and
// finished, first for the start-up scene, then for the ring section; or
// every frame of the whole run, stepped as orvel-capture steps it, to set
// beside a capture of the same span. Needs a display with OpenGL 4.6 (run it
// inside scripts/vdesk on a machine without one). Prints one line per
// measurement.
//
//   render_gl_fps [WIDTH HEIGHT [FRAMES]]     (default 1920 1080 120)
//   render_gl_fps WIDTH HEIGHT --run FPS      0 to 105 s at FPS frames/s of music
//
// With --keep-freed first, the process keeps its freed heap memory as
// orvel-capture does: a software rasterizer frees and re-faults megabytes
// every frame, and set beside a capture the two must pay the same for it.

#include "capture/heap_policy.hpp"
#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/frame_loop.hpp"
#include "window/glfw.hpp"
#include "window/glfw_api.hpp"
#include "window/window.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
    // As the capture's clock: the monotonic clock reads the music time.
    void at_music(std::chrono::nanoseconds music) noexcept {
        music_ = music;
        instant_ = Clock::time_point{} + music;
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

// Draws every frame from music time 0 to the end of the run at `fps` frames
// per second of music, frame k at k / fps s as the capture places it, with no
// warm-up left out, and returns the frames drawn and the seconds they took.
std::pair<std::int64_t, double> measure_run(orvel::main::Demo& demo, orvel::main::FrameClock& clock, int fps,
                                            std::uint32_t width, std::uint32_t height, void (*finish)()) {
    const std::int64_t frames = std::llround(static_cast<double>(orvel::main::run_seconds) * fps);
    SteppedSources sources(width, height, finish);
    clock.previous = Clock::time_point{};
    const auto start = Clock::now();
    for (std::int64_t k = 0; k < frames; ++k) {
        sources.at_music(std::chrono::nanoseconds(std::llround(static_cast<double>(k) * 1e9 / fps)));
        (void)orvel::main::run_pass(sources, demo, clock);
    }
    return {frames, std::chrono::duration<double>(Clock::now() - start).count()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--keep-freed") {
        orvel::capture::keep_freed_memory();
        --argc;
        ++argv;
        fmt::print("freed heap memory kept, as in orvel-capture\n");
    }
    const std::uint32_t width = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 1920;
    const std::uint32_t height = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1080;
    const bool whole_run = argc > 4 && std::string_view(argv[3]) == "--run";
    const int frames = argc > 3 && !whole_run ? std::atoi(argv[3]) : 120;
    const int run_fps = whole_run ? std::atoi(argv[4]) : 0;
    if (whole_run && run_fps < 1) {
        fmt::print(stderr, "render_gl_fps: --run wants frames per second of music, at least 1\n");
        return 2;
    }

    auto glfw = orvel::window::Glfw::init();
    if (!glfw) {
        fmt::print(stderr, "render_gl_fps: no display\n");
        return 1;
    }
    auto window = orvel::window::Window::create(
        *glfw, {.width = width, .height = height, .visible = false, .fullscreen = false, .title = "render_gl_fps"});
    if (!window) {
        fmt::print(stderr, "render_gl_fps: no OpenGL 4.6 core context\n");
        return 1;
    }
    // Each pass ends with glFinish, which the program itself never calls.
    const auto finish = reinterpret_cast<void (*)()>(orvel::window::glfw().get_proc_address("glFinish"));

    {
        namespace assets = orvel::main::assets;
        orvel::main::SeededBits random(1);
        auto demo = orvel::main::Demo::create(
            {assets::texture(), assets::vertex_shader(), assets::fragment_shader(), assets::model()}, width, height,
            [](std::string_view) {}, random);
        orvel::main::FrameClock clock;
        if (whole_run) {
            const auto [drawn, seconds] = measure_run(demo, clock, run_fps, width, height, finish);
            fmt::print("whole run (0 to {} s at {} frames/s), {}x{}: {} frames in {:.1f} s: {:.2f} frames/s\n",
                       orvel::main::run_seconds, run_fps, width, height, drawn, seconds,
                       static_cast<double>(drawn) / seconds);
        } else {
            const double start_up = measure(demo, clock, 8.0F, frames, width, height, finish);
            fmt::print("start-up scene (2 flamingos), {}x{}: {:.1f} frames/s\n", width, height, start_up);

            // From 8 s to 40 s in one step: the timeline catches up on beats 32
            // and 64 and leaves the ring section, sixteen rings and E.
            const double rings = measure(demo, clock, 40.0F, frames, width, height, finish);
            fmt::print("ring section ({} nodes), {}x{}: {:.1f} frames/s\n", demo.scene().order().size(), width, height,
                       rings);
        }
    }
    return 0;
}
