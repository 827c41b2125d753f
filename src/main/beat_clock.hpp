#pragma once

#include <chrono>
#include <cstdint>

// The demo's clock, derived from the music time: 128 beats per minute with
// beat 0 at 1.875 s, after a four-beat count-in.
namespace orvel::main {

inline constexpr float beats_per_minute = 128.0F;
inline constexpr float count_in_beats = 4.0F;

// Whole seconds plus the nanosecond remainder, each converted to float first,
// so long durations keep their sub-second precision.
[[nodiscard]] float to_seconds(std::chrono::nanoseconds duration) noexcept;

[[nodiscard]] float beat_at(float music_seconds) noexcept;

// floor(beat) as a saturating signed 32-bit integer; NaN gives 0.
[[nodiscard]] std::int32_t beat_index(float beat) noexcept;

// ((1 - frac)^2 - 0.05) * 10, frac taken toward zero: 9.5 on the beat,
// falling through the beat; before beat 0 the fraction is negative.
[[nodiscard]] float pulse(float beat) noexcept;

// The pulse integrated over the beats from `from` to `to` (negative when
// `to` lies before `from`), in closed form: the sum a frame grid would
// approach, exact whatever the span, so a motion that follows the pulse
// comes out the same at any frame rate.
[[nodiscard]] float pulse_area(float from, float to) noexcept;

// Fades in over beat 0..1 and out over beats 200..208.
[[nodiscard]] float fade(float beat) noexcept;

struct ClearColor {
    float red = 0.0F;
    float green = 0.0F;
    float blue = 0.0F;
    float alpha = 0.0F;

    bool operator==(const ClearColor&) const = default;
};

[[nodiscard]] ClearColor clear_color(float brightness, float fade) noexcept;

} // namespace orvel::main
