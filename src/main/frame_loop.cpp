/*
 * Runs one frame of the demo in a fixed order: poll events, read the music time, advance the
 * timeline, clear, set the aspect, animate, draw and swap, then carry the beat and elapsed time in
 * FrameClock to the next pass. FrameSources supplies time and window and FrameStages the demo's
 * work, so live and offline drivers share one order.
 */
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

// The clock's previous beat is always passed in, so every pass spans the beats since the pass
// before.
FrameTime read_time(FrameSources& sources, const FrameClock& clock) {
    const SourceTime source = sources.read_time();
    return frame_time_at(to_seconds(source.music), to_seconds(source.delta), clock.previous_beat);
}

void carry_clock(FrameClock& clock, const FrameTime& time) {
    // The loop ends on these summed deltas, not on the music time.
    clock.elapsed += time.dt;
    carry_beats(clock, time);
}

} // namespace

FrameTime frame_time_at(float t, float dt, std::optional<float> previous_beat) noexcept {
    FrameTime time;
    time.t = t;
    time.dt = dt;
    time.beat = beat_at(t);
    time.beat_index = beat_index(time.beat);
    time.pulse = pulse(time.beat);
    time.previous_beat = previous_beat.value_or(time.beat);
    return time;
}

void carry_beats(FrameClock& clock, const FrameTime& time) noexcept { clock.previous_beat = time.beat; }

FrameTime run_pass(FrameSources& sources, FrameStages& stages, FrameClock& clock) {
    {
        const trace::Span span("orvel", "poll_events");
        sources.poll_events();
    }

    const FrameTime time = read_time(sources, clock);

    stages.timeline_first_half(time, clock);

    const window::FramebufferSize size = sources.framebuffer_size();
    // The brightness is read after timeline_first_half, which may change it for this pass.
    clear_frame(size, clear_color(clock.brightness, fade(time.beat)));
    stages.set_aspect(size);
    stages.timeline_second_half(time);
    stages.update_scene(time);
    stages.draw(time);

    {
        const trace::Span span("orvel", "swap_buffers");
        sources.swap_buffers();
    }

    // Carried only after the swap, so every stage this pass still saw the previous pass's beat.
    carry_clock(clock, time);
    return time;
}

FrameTime simulate_pass(FrameSources& sources, FrameStages& stages, FrameClock& clock) {
    // The same time read, timeline and clock carry as run_pass, so a later run_pass continues
    // exactly where this one stopped.
    const FrameTime time = read_time(sources, clock);
    stages.timeline_first_half(time, clock);
    stages.set_aspect(sources.framebuffer_size());
    stages.timeline_second_half(time);
    stages.update_scene(time);
    carry_clock(clock, time);
    return time;
}

LoopEnd run_frame_loop(FrameSources& sources, FrameStages& stages, FrameClock& clock) {
    while (true) {
        if (sources.should_close()) return LoopEnd::CloseRequested;
        run_pass(sources, stages, clock);
        if (clock.elapsed >= run_seconds) return LoopEnd::TimeUp;
    }
}

} // namespace orvel::main
