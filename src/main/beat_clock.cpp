#include "main/beat_clock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel::main {

float to_seconds(std::chrono::nanoseconds duration) noexcept {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto rest = duration - whole;
    return static_cast<float>(whole.count()) + static_cast<float>(rest.count()) / 1'000'000'000.0F;
}

float beat_at(float music_seconds) noexcept { return music_seconds * beats_per_minute / 60.0F + (-count_in_beats); }

std::int32_t beat_index(float beat) noexcept {
    if (std::isnan(beat)) return 0;
    const float floored = std::floor(beat);
    // 2^31 is exactly representable; every float below it converts safely.
    if (floored >= 2147483648.0F) return std::numeric_limits<std::int32_t>::max();
    if (floored <= -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(floored);
}

float pulse(float beat) noexcept {
    const float frac = beat - std::trunc(beat);
    const float rest = 1.0F - frac;
    return (rest * rest - 0.05F) * 10.0F;
}

namespace {

// An antiderivative of the pulse within one beat, as a function of frac.
double area_to(double frac) noexcept {
    const double rest = 1.0 - frac;
    return (-rest * rest * rest / 3.0 - 0.05 * frac) * 10.0;
}

// The area from beat 0 to `beat`. Whole beats from 0 upwards hold frac 0 to
// 1 each; those below 0 hold frac -1 to 0, as the fraction is negative there.
double area_from_zero(double beat) noexcept {
    const double whole = std::trunc(beat);
    const double per_beat = whole >= 0.0 ? area_to(1.0) - area_to(0.0) : area_to(0.0) - area_to(-1.0);
    return whole * per_beat + area_to(beat - whole) - area_to(0.0);
}

} // namespace

// In double: late in the run the area is in the hundreds, and a frame's
// share of it is a few hundredths.
float pulse_area(float from, float to) noexcept {
    return static_cast<float>(area_from_zero(to) - area_from_zero(from));
}

float fade(float beat) noexcept {
    return std::clamp(beat, 0.0F, 1.0F) * std::clamp((208.0F - beat) * 0.125F, 0.0F, 1.0F);
}

ClearColor clear_color(float brightness, float fade_value) noexcept {
    return {(brightness - 0.4F) * fade_value, brightness * fade_value, (brightness + 0.4F) * fade_value, 0.0F};
}

} // namespace orvel::main
