#pragma once

#include "main/beat_clock.hpp"
#include "window/window.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

// The frame loop, kept apart from the real clock, window and music so that a
// test can drive it pass by pass.
namespace orvel::main {

inline constexpr float run_seconds = 105.0F;

// A pass's time as its source hands it over: the music time it is drawn for
// and the time since the previous pass. The live program reads the player
// and a monotonic clock; an offline render knows both from its frame grid.
struct SourceTime {
    std::chrono::nanoseconds music{0};
    std::chrono::nanoseconds delta{0};
};

// What one pass reads from and hands to the outside world.
class FrameSources {
public:
    virtual ~FrameSources() = default;
    [[nodiscard]] virtual bool should_close() = 0;
    virtual void poll_events() = 0;
    // Read once per pass, after the events are polled.
    [[nodiscard]] virtual SourceTime read_time() = 0;
    virtual void swap_buffers() = 0;
    // The drawable's size now, read once per pass for the viewport and the
    // aspect ratio.
    [[nodiscard]] virtual window::FramebufferSize framebuffer_size() = 0;
};

// Carried from pass to pass.
struct FrameClock {
    float elapsed = 0.0F;
    // The beat of the pass before. The first pass counts from the beat at
    // music time 0, so it catches up on every beat index up to its own.
    float previous_beat = -count_in_beats;
    float brightness = 0.9F;
};

// The values one pass derives from the music time and the frame delta.
struct FrameTime {
    float t = 0.0F;
    float dt = 0.0F;
    float beat = 0.0F;
    std::int32_t beat_index = 0;
    float pulse = 0.0F;
    // The previous pass's beat (FrameClock::previous_beat): the frame spans
    // the beats from there to `beat`, and runs the events of the beat
    // indices after its index up to `beat_index`.
    float previous_beat = 0.0F;
};

// A pass's values for music time `t` and frame delta `dt`: the beat, its
// index and the pulse follow from `t`. Without `previous_beat` the frame
// spans no beats.
[[nodiscard]] FrameTime frame_time_at(float t, float dt, std::optional<float> previous_beat = std::nullopt) noexcept;

// Hands this pass's beat on to the next, as the loop does after every pass;
// for drivers that step the timeline themselves.
void carry_beats(FrameClock& clock, const FrameTime& time) noexcept;

// What the demo fits into a pass, at fixed points:
//   poll, time -> timeline_first_half -> viewport and clear -> set_aspect
//   -> timeline_second_half -> update_scene -> draw -> swap
class FrameStages {
public:
    virtual ~FrameStages() = default;
    // Beat, beat index, pulse and the previous beat are known; the
    // brightness is in `clock` and may change here before it colours this
    // pass's clear.
    virtual void timeline_first_half(const FrameTime& time, FrameClock& clock) = 0;
    // The framebuffer's size this pass; its height may be 0 (minimised).
    virtual void set_aspect(window::FramebufferSize size) = 0;
    virtual void timeline_second_half(const FrameTime& time) = 0;
    // The scene's per-frame passes.
    virtual void update_scene(const FrameTime& time) = 0;
    // The renderer, into the framebuffer just cleared.
    virtual void draw(const FrameTime& time) = 0;
};

enum class LoopEnd { CloseRequested, TimeUp };

// Runs passes until the window asks to close (checked first in a pass) or
// the summed frame deltas reach 105 s (checked after the pass's swap).
LoopEnd run_frame_loop(FrameSources& sources, FrameStages& stages, FrameClock& clock);

// One pass of the loop after its close check: poll, time, every stage,
// swap, and the clock carried on. For drivers that decide frame by frame.
FrameTime run_pass(FrameSources& sources, FrameStages& stages, FrameClock& clock);

// A pass that draws nothing: the time, the timeline and the scene move on
// exactly as in `run_pass`, with no event polling, GL call or swap. An
// offline render runs these up to its first drawn frame, so a frame late in
// the run costs the timeline, not every frame before it drawn.
FrameTime simulate_pass(FrameSources& sources, FrameStages& stages, FrameClock& clock);

} // namespace orvel::main
