#pragma once

#include "main/frame_loop.hpp"
#include "window/window.hpp"

#include <chrono>
#include <cstdint>

namespace orvel::main {

// The frames of an offline run: frame k shows music time from + k / fps.
// Times are whole nanoseconds from integer arithmetic, so two runs whose
// grids pass through the same instants (the same fps, starts a whole number
// of frames apart) see exactly the same frames, whoever steps them.
struct FrameGrid {
    std::int64_t from_ns = 0;
    std::uint32_t fps = 60;

    // A grid starting at music time `from_seconds`, rounded to the nanosecond.
    [[nodiscard]] static FrameGrid starting_at(double from_seconds, std::uint32_t fps) noexcept;

    // frames / fps seconds in nanoseconds, rounded half away from zero.
    [[nodiscard]] std::int64_t span_ns(std::int64_t frames) const noexcept;
    [[nodiscard]] std::int64_t music_ns(std::int64_t frame) const noexcept { return from_ns + span_ns(frame); }
    // The frame on this grid nearest to music time `seconds`.
    [[nodiscard]] std::int64_t frame_at(double seconds) const noexcept;
    // The earliest frame whose music time is not negative.
    [[nodiscard]] std::int64_t first_at_music_start() const noexcept;
    // The whole frames in `seconds` of music, the nearest count.
    [[nodiscard]] std::int64_t frames_in(double seconds) const noexcept;
};

// The frames of the whole show on a grid from music time 0.
[[nodiscard]] std::int64_t frames_in_run(std::uint32_t fps) noexcept;

// Frame sources for an offline run: the music time of the grid frame the
// driver stands at, and as its delta the step from the frame before, so the
// deltas add up to the music time at any frame rate and anything turned by
// them stands where the music says (the first frame's delta is its own music
// time). Before music time 0 the time stays at 0. It polls no events; a
// close is asked for only through `close_requested`, and the swap only waits
// for `finish` (the drawing goes wherever the driver bound it).
class GridSources final : public FrameSources {
public:
    GridSources(FrameGrid grid, window::FramebufferSize size, bool (*close_requested)() = nullptr,
                void (*finish)() = nullptr) noexcept
        : grid_(grid), size_(size), close_requested_(close_requested), finish_(finish) {}

    void at(std::int64_t frame) noexcept { frame_ = frame; }
    [[nodiscard]] std::int64_t frame() const noexcept { return frame_; }

    bool should_close() override { return close_requested_ != nullptr && close_requested_(); }
    void poll_events() override {}
    SourceTime read_time() override;
    void swap_buffers() override {
        if (finish_ != nullptr) finish_();
    }
    window::FramebufferSize framebuffer_size() override { return size_; }

private:
    FrameGrid grid_;
    window::FramebufferSize size_;
    bool (*close_requested_)();
    void (*finish_)();
    std::chrono::nanoseconds previous_music_{0};
    std::int64_t frame_ = 0;
};

} // namespace orvel::main
