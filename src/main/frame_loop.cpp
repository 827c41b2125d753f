#include "main/frame_loop.hpp"

#include "core/trace.hpp"
#include "main/beat_clock.hpp"
#include "opengl/gl.hpp"

namespace orvel::main {

namespace {

void clear_frame(window::FramebufferSize size, ClearColor color) {
    const auto& api = gl();
    api.Viewport(0, 0, static_cast<opengl::GLsizei>(size.width), static_cast<opengl::GLsizei>(size.height));
    api.ClearColor(color.red, color.green, color.blue, color.alpha);
    api.Clear(opengl::gl_enum::COLOR_BUFFER_BIT | opengl::gl_enum::DEPTH_BUFFER_BIT);
    api.Enable(opengl::gl_enum::DEPTH_TEST);
}

} // namespace

FrameTime frame_time_at(float t, float dt) noexcept {
    FrameTime time;
    time.t = t;
    time.dt = dt;
    time.beat = beat_at(t);
    time.beat_index = beat_index(time.beat);
    time.pulse = pulse(time.beat);
    return time;
}

LoopEnd run_frame_loop(FrameSources& sources, FrameStages& stages, FrameClock& clock) {
    while (true) {
        if (sources.should_close()) return LoopEnd::CloseRequested;
        {
            const trace::Span span("orvel", "poll_events");
            sources.poll_events();
        }

        const float t = to_seconds(sources.music_position());
        const auto now = sources.now();
        const FrameTime time = frame_time_at(t, to_seconds(now - clock.previous));

        stages.timeline_first_half(time, clock);

        const window::FramebufferSize size = sources.framebuffer_size();
        clear_frame(size, clear_color(clock.brightness, fade(time.beat)));
        stages.set_aspect(size);
        stages.timeline_second_half(time);
        stages.render(time);

        {
            const trace::Span span("orvel", "swap_buffers");
            sources.swap_buffers();
        }

        clock.elapsed += time.dt;
        clock.previous = now;
        clock.previous_beat_index = time.beat_index;
        if (clock.elapsed >= run_seconds) return LoopEnd::TimeUp;
    }
}

} // namespace orvel::main
