#include "main/app.hpp"

#include "audio/audio.hpp"
#include "core/fatal.hpp"
#include "core/interrupt.hpp"
#include "core/text_form.hpp"
#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "opengl/gl_info.hpp"
#include "window/glfw.hpp"
#include "window/window.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace orvel::main {

namespace {

constexpr std::uint32_t window_width = 1920;
constexpr std::uint32_t window_height = 1080;

class LiveSources final : public FrameSources {
public:
    // The first pass's delta counts from here, the end of start-up.
    LiveSources(const window::Glfw& glfw, const window::Window& window, const audio::MusicPlayer& player)
        : glfw_(glfw), window_(window), player_(player), previous_(std::chrono::steady_clock::now()) {}

    // A noted Ctrl-C, SIGTERM or SIGHUP ends the run as a close request does.
    bool should_close() override { return window_.should_close() || interrupt::noted() != 0; }
    void poll_events() override { glfw_.poll_events(); }
    // The music as heard, and the delta from the monotonic clock: the one
    // place the program reads it. A lost output stops the run at once: the
    // music would never move again.
    SourceTime read_time() override {
        if (auto lost = player_.output_lost()) fatal(lost->text());
        const std::chrono::nanoseconds music = player_.position();
        const auto now = std::chrono::steady_clock::now();
        const auto delta = now - std::exchange(previous_, now);
        return {music, delta};
    }
    void swap_buffers() override { window_.swap_buffers(); }
    window::FramebufferSize framebuffer_size() override { return window_.framebuffer_size(); }

private:
    const window::Glfw& glfw_;
    const window::Window& window_;
    const audio::MusicPlayer& player_;
    std::chrono::steady_clock::time_point previous_;
};

void print_to_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void play_demo() {
    // Locals are released in reverse order: the demo's rendering objects,
    // window, GLFW, player, output.
    auto output = audio::AudioOutput::open_default();
    if (!output) fatal(output.error().text());
    // Anything thrown from here on unwinds past this first: the output then
    // stays quiet instead of announcing a normal close.
    const StopOnUnwind unwinding;
    auto player = audio::MusicPlayer::play(*output, assets::music());
    if (!player) fatal(player.error().text());

    auto glfw = window::Glfw::init();
    if (!glfw) fatal(fmt::format("failed to initialize GLFW: {}", window::text_name(glfw.error())));
    auto window = window::Window::create(*glfw, {.width = window_width, .height = window_height});
    if (!window) fatal("failed to create window");

    fmt::print("GL Info: {}\n", text_form::render(opengl::GlInfo::query()));
    std::fflush(stdout);

    // The drawable's real size sets the first aspect ratio; a window that
    // reports none yet (minimised at once) starts from the size asked for.
    window::FramebufferSize size = window->framebuffer_size();
    if (size.width == 0 || size.height == 0) size = {window_width, window_height};
    Demo demo = Demo::create(embedded_assets(), size.width, size.height, print_to_stdout, thread_random_bits());

    FrameClock clock;
    LiveSources sources(*glfw, *window, *player);
    run_frame_loop(sources, demo, clock);
}

} // namespace orvel::main
