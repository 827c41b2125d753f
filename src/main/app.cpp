#include "main/app.hpp"

#include "audio/audio.hpp"
#include "core/fatal.hpp"
#include "core/text_form.hpp"
#include "main/assets.hpp"
#include "main/frame_loop.hpp"
#include "opengl/gl_info.hpp"
#include "window/glfw.hpp"
#include "window/window.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace orvel::main {

namespace {

constexpr std::uint32_t window_width = 1920;
constexpr std::uint32_t window_height = 1080;

class LiveSources final : public FrameSources {
public:
    LiveSources(const window::Glfw& glfw, const window::Window& window, const audio::MusicPlayer& player)
        : glfw_(glfw), window_(window), player_(player) {}

    bool should_close() override { return window_.should_close(); }
    void poll_events() override { glfw_.poll_events(); }
    std::chrono::nanoseconds music_position() override { return player_.position(); }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void swap_buffers() override { window_.swap_buffers(); }

private:
    const window::Glfw& glfw_;
    const window::Window& window_;
    const audio::MusicPlayer& player_;
};

} // namespace

void run() {
    // Locals are released in reverse order: window, GLFW, player, output.
    auto output = audio::AudioOutput::open_default();
    if (!output) fatal(output.error().text());
    auto player = audio::MusicPlayer::play(*output, assets::music());
    if (!player) fatal(player.error().text());

    auto glfw = window::Glfw::init();
    if (!glfw) fatal(fmt::format("failed to initialize GLFW: {}", window::text_name(glfw.error())));
    auto window = window::Window::create(*glfw, window_width, window_height);
    if (!window) fatal("failed to create window");

    fmt::print("GL Info: {}\n", text_form::render(opengl::GlInfo::query()));
    std::fflush(stdout);

    FrameClock clock{.previous = std::chrono::steady_clock::now()};
    LiveSources sources(*glfw, *window, *player);
    run_frame_loop(sources, clock, window->width, window->height);
}

} // namespace orvel::main
