/*
 * Maps frame numbers of an offline run to whole-nanosecond music times and back, and hands those
 * times to the frame loop through GridSources, whose driver sets the frame with at() before each
 * pass.
 */
#include "main/frame_grid.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvel::main {

namespace {
constexpr std::int64_t ns_per_second = 1'000'000'000;
} // namespace

FrameGrid FrameGrid::starting_at(double from_seconds, std::uint32_t fps) noexcept {
    return {std::llround(from_seconds * 1e9), fps};
}

// Integer division, then rounding by the remainder: 1 frame at 60 fps is 1e9 / 60 = 16666666 rest
// 40, and 2 * 40 >= 60 adds one, giving 16666667 ns.
std::int64_t FrameGrid::span_ns(std::int64_t frames) const noexcept {
    const std::int64_t scaled = frames * ns_per_second;
    const std::int64_t rate = fps;
    std::int64_t whole = scaled / rate;
    const std::int64_t rest = scaled % rate;
    if (2 * (rest < 0 ? -rest : rest) >= rate) whole += scaled < 0 ? -1 : 1;
    return whole;
}

std::int64_t FrameGrid::frame_at(double seconds) const noexcept {
    const double from = static_cast<double>(from_ns) * 1e-9;
    return std::max<std::int64_t>(first_at_music_start(), std::llround((seconds - from) * static_cast<double>(fps)));
}

std::int64_t FrameGrid::first_at_music_start() const noexcept { return -(from_ns * fps / ns_per_second); }

std::int64_t FrameGrid::frames_in(double seconds) const noexcept {
    return std::llround(seconds * static_cast<double>(fps));
}

std::int64_t frames_in_run(std::uint32_t fps) noexcept {
    return FrameGrid{0, fps}.frames_in(static_cast<double>(run_seconds));
}

// Clamped at 0 before the music starts; the delta is taken from the previous call's clamped time,
// which begins at 0.
SourceTime GridSources::read_time() {
    const std::chrono::nanoseconds music(std::max<std::int64_t>(0, grid_.music_ns(frame_)));
    return {music, music - std::exchange(previous_music_, music)};
}

} // namespace orvel::main
