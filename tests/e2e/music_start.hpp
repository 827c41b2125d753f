#pragma once

#include "e2e/x_desktop.hpp"

#include <chrono>
#include <optional>

namespace orvel::testing {

// The screen stays black until beat 0, 1.875 s into the music, and the sky
// then fades in over one beat, so a sky tint at a corner first shows a music
// time of at least 1.875 s; the window's background before its first frame
// is never sky-tinted.
inline constexpr std::chrono::milliseconds beat_zero{1875};

[[nodiscard]] bool sky_tinted(Rgb pixel);

// The wall-clock moment of music time 0, or a little after it: never seen
// early; late by a poll and a frame, or more when the first frame itself
// comes after beat 0. Looks timed from it follow the music however long the
// start-up took. Empty if no sky shows within `hang_guard`.
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point> music_start(const XDesktop& desktop,
                                                                               std::chrono::milliseconds hang_guard);

} // namespace orvel::testing
