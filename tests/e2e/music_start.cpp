/*
 * Finds when the demo's music started by polling the screen's top-left pixel every 5 ms for the
 * sky's tint.
 */
#include "e2e/music_start.hpp"

#include <thread>

namespace orvel::testing {

bool sky_tinted(Rgb pixel) { return pixel.green >= 8 && pixel.blue >= pixel.green && pixel.red < pixel.green; }

std::optional<std::chrono::steady_clock::time_point> music_start(const XDesktop& desktop,
                                                                 std::chrono::milliseconds hang_guard) {
    const auto deadline = std::chrono::steady_clock::now() + hang_guard;
    while (std::chrono::steady_clock::now() < deadline) {
        // A tint first seen at 10 s means beat 0 had passed, so music time 0 was at 8.125 s or
        // later.
        if (sky_tinted(desktop.pixel(0, 0))) return std::chrono::steady_clock::now() - beat_zero;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

} // namespace orvel::testing
