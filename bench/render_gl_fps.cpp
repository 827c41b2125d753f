// Frames per second drawn for real: the demo's rendering set-up and timeline
// in a hidden window of the given size, each frame cleared, drawn and
// finished, first for the start-up scene, then for the ring section; or
// every frame of the whole run, stepped as orvel-capture steps it, to set
// beside a capture of the same span. Needs a display with OpenGL 4.6 (run it
// inside scripts/vdesk on a machine without one). Prints one line per
// measurement.
//
//   render_gl_fps [--keep-freed] [--json FILE] [WIDTH HEIGHT [FRAMES]]   (default 1920 1080 120)
//   render_gl_fps [--keep-freed] [--json FILE] WIDTH HEIGHT --run FPS    0 to 105 s at FPS frames/s of music
//
// With --keep-freed, the process keeps its freed heap memory as
// orvel-capture does: a software rasterizer frees and re-faults megabytes
// every frame, and set beside a capture the two must pay the same for it.
// The whole run also gives the rate within each section of the show.
// --json FILE writes the figures to FILE as one JSON object: "width",
// "height", "keep_freed", and "sections", a list of the sections measured,
// each with the show's "name" and "title" for it, "frames", "seconds" and
// "frames_per_second" (and "nodes" for the two scenes, "from_seconds" and
// "to_seconds" of music for a whole run's sections); a whole run adds "run"
// with its "fps" of music and the same three figures for all of it.

#include "core/heap_policy.hpp"
#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/frame_grid.hpp"
#include "main/frame_loop.hpp"
#include "main/sections.hpp"
#include "window/glfw.hpp"
#include "window/glfw_api.hpp"
#include "window/window.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Draws `frames` frames from music time `t0` at 60 frames per second of
// music through the frame loop's own pass, and returns frames per second drawn.
double measure(orvel::main::Demo& demo, orvel::main::FrameClock& clock, float t0, int frames, std::uint32_t width,
               std::uint32_t height, void (*finish)()) {
    // The swap waits for the GPU, so each pass is timed whole.
    orvel::main::GridSources sources(orvel::main::FrameGrid::starting_at(t0, 60), {width, height}, nullptr, finish);
    auto frame = [&](int n) {
        sources.at(n);
        (void)orvel::main::run_pass(sources, demo, clock);
    };
    for (int n = 0; n < 3; ++n) frame(n); // warm: first draws compile and upload
    const auto start = Clock::now();
    for (int n = 3; n < 3 + frames; ++n) frame(n);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(frames) / seconds;
}

// What one span of drawing took.
struct Drawn {
    std::int64_t frames = 0;
    double seconds = 0.0;
    [[nodiscard]] double per_second() const { return seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0; }
};

// A whole run: all of it, and each section of the show by the music time of
// its frames.
struct RunDrawn {
    Drawn whole;
    std::array<Drawn, orvel::main::sections.size()> sections{};
};

// Draws every frame from music time 0 to the end of the run at `fps` frames
// per second of music, frame k at k / fps s as the capture places it, with no
// warm-up left out; each pass is timed to the section its music time lies in.
RunDrawn measure_run(orvel::main::Demo& demo, orvel::main::FrameClock& clock, int fps, std::uint32_t width,
                     std::uint32_t height, void (*finish)()) {
    const orvel::main::FrameGrid grid{0, static_cast<std::uint32_t>(fps)};
    const std::int64_t frames = orvel::main::frames_in_run(grid.fps);
    orvel::main::GridSources sources(grid, {width, height}, nullptr, finish);
    RunDrawn drawn;
    const auto start = Clock::now();
    auto pass_start = start;
    for (std::int64_t k = 0; k < frames; ++k) {
        const double music = static_cast<double>(grid.music_ns(k)) * 1e-9;
        sources.at(k);
        (void)orvel::main::run_pass(sources, demo, clock);
        const auto pass_end = Clock::now();
        Drawn& in = drawn.sections[static_cast<std::size_t>(
            orvel::main::section_at(orvel::main::beat_at(static_cast<float>(music))).id)];
        ++in.frames;
        in.seconds += std::chrono::duration<double>(pass_end - pass_start).count();
        pass_start = pass_end;
    }
    drawn.whole = {frames, std::chrono::duration<double>(Clock::now() - start).count()};
    return drawn;
}

// The figures as --json writes them, built up one section at a time.
class JsonFigures {
public:
    JsonFigures(std::uint32_t width, std::uint32_t height, bool keep_freed)
        : text_(fmt::format(R"({{"width":{},"height":{},"keep_freed":{},"sections":[)", width, height, keep_freed)) {}

    void section(const orvel::main::Section& section, const Drawn& drawn, std::string_view extra) {
        text_ += fmt::format(
            R"({}{{"name":"{}","title":"{}","frames":{},"seconds":{:.6f},"frames_per_second":{:.4f}{}}})",
            first_ ? "" : ",", section.name, section.title, drawn.frames, drawn.seconds, drawn.per_second(), extra);
        first_ = false;
    }
    void run(int fps, const Drawn& drawn) {
        run_ = fmt::format(R"(,"run":{{"fps":{},"frames":{},"seconds":{:.6f},"frames_per_second":{:.4f}}})", fps,
                           drawn.frames, drawn.seconds, drawn.per_second());
    }
    // False when the file cannot be written.
    [[nodiscard]] bool write(const char* path) const {
        std::FILE* out = std::fopen(path, "w");
        if (out == nullptr) return false;
        fmt::print(out, "{}]{}}}\n", text_, run_);
        return std::fclose(out) == 0;
    }

private:
    std::string text_;
    std::string run_;
    bool first_ = true;
};

} // namespace

int main(int argc, char** argv) {
    bool keep_freed = false;
    const char* json_path = nullptr;
    while (argc > 1) {
        const std::string_view option(argv[1]);
        if (option == "--keep-freed") {
            keep_freed = true;
        } else if (option == "--json" && argc > 2) {
            json_path = argv[2];
            --argc;
            ++argv;
        } else if (option.starts_with("--")) {
            fmt::print(stderr,
                       "usage: render_gl_fps [--keep-freed] [--json FILE] [WIDTH HEIGHT [FRAMES | --run FPS]]\n");
            return 2;
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (keep_freed) {
        orvel::heap::keep_freed_memory();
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

    int status = 0;
    {
        orvel::main::SeededBits random(1);
        auto demo = orvel::main::Demo::create(
            orvel::main::embedded_assets(), width, height, [](std::string_view) {}, random);
        orvel::main::FrameClock clock;
        JsonFigures json(width, height, keep_freed);
        if (whole_run) {
            const RunDrawn drawn = measure_run(demo, clock, run_fps, width, height, finish);
            fmt::print("whole run (0 to {} s at {} frames/s), {}x{}: {} frames in {:.1f} s: {:.2f} frames/s\n",
                       orvel::main::run_seconds, run_fps, width, height, drawn.whole.frames, drawn.whole.seconds,
                       drawn.whole.per_second());
            json.run(run_fps, drawn.whole);
            for (const orvel::main::Section& section : orvel::main::sections) {
                const Drawn& in = drawn.sections[static_cast<std::size_t>(section.id)];
                fmt::print("  {} ({} to {} s): {} frames, {:.2f} frames/s\n", section.title, section.from_seconds(),
                           section.to_seconds(), in.frames, in.per_second());
                json.section(
                    section, in,
                    fmt::format(R"(,"from_seconds":{},"to_seconds":{})", section.from_seconds(), section.to_seconds()));
            }
        } else {
            using orvel::main::SectionId;
            const double start_up = measure(demo, clock, 8.0F, frames, width, height, finish);
            const std::size_t start_up_nodes = demo.scene().order().size();
            fmt::print("start-up scene (2 flamingos), {}x{}: {:.1f} frames/s\n", width, height, start_up);

            // From 8 s to 40 s in one step: the timeline catches up on beats 32
            // and 64 and leaves the ring section, sixteen rings and E.
            const double rings = measure(demo, clock, 40.0F, frames, width, height, finish);
            const std::size_t ring_nodes = demo.scene().order().size();
            fmt::print("ring section ({} nodes), {}x{}: {:.1f} frames/s\n", ring_nodes, width, height, rings);
            auto timed = [&](double rate) { return Drawn{frames, static_cast<double>(frames) / rate}; };
            json.section(orvel::main::section(SectionId::two_flamingos), timed(start_up),
                         fmt::format(R"(,"nodes":{})", start_up_nodes));
            json.section(orvel::main::section(SectionId::rings), timed(rings),
                         fmt::format(R"(,"nodes":{})", ring_nodes));
        }
        if (json_path != nullptr && !json.write(json_path)) {
            fmt::print(stderr, "render_gl_fps: cannot write {}\n", json_path);
            status = 1;
        }
    }
    return status;
}
