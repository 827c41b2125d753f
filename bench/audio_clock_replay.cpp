// Replays traces kept by audio_clock_bench --trace=FILE through the music
// clock as it is built now, and prints per trace how its position would have
// stood against the sink's line (the recorded blocks' upper envelope, slope
// one) and its frame-step jitter. A change to the clock can so be tried on
// the same recorded runs, the busy ones included, before measuring anew:
//   build/release/bench/audio_clock_replay /tmp/trace1.txt /tmp/trace2.txt
// Only reports from a started device reach the clock, as in the output.
#include "audio/playback_clock.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr long long kRate = 48000;

struct Event {
    long long at;
    int kind; // 0: a report, 1: a frame
    long long heard_ns;
};

struct Trace {
    std::vector<Event> events;
    double line_reach_ns = -std::numeric_limits<double>::infinity(); // played − wall, the most of any block
};

bool read_trace(const char* path, Trace& trace) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        char tag = 0;
        fields >> tag;
        if (tag == 'R') {
            long long at = 0, written = 0, delay = 0;
            int started = 1; // traces from before the flag count as started
            fields >> at >> written >> delay;
            if (!(fields >> started)) started = 1;
            if (started != 0) trace.events.push_back({at, 0, (written - delay) * 1'000'000'000 / kRate});
        } else if (tag == 'F') {
            long long at = 0, position = 0;
            fields >> at >> position;
            trace.events.push_back({at, 1, 0});
        } else if (tag == 'A') {
            long long at = 0, position = 0;
            double played_ms = 0;
            fields >> at >> played_ms >> position;
            if (position > 0)
                trace.line_reach_ns = std::max(trace.line_reach_ns, played_ms * 1e6 - static_cast<double>(at));
        }
    }
    std::stable_sort(trace.events.begin(), trace.events.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.at, a.kind) < std::tie(b.at, b.kind); });
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        Trace trace;
        if (!read_trace(argv[i], trace) || !std::isfinite(trace.line_reach_ns)) {
            fmt::print(stderr, "{}: no trace with located blocks\n", argv[i]);
            status = 1;
            continue;
        }
        // The track's length and the lead as the player sets them for 50 ms periods.
        orvel::audio::PlaybackClock clock({std::chrono::seconds{107}, std::chrono::milliseconds{100}});
        std::vector<double> offsets;
        double squares = 0;
        long steps = 0;
        double previous_at = 0, previous_position = 0;
        for (const Event& event : trace.events) {
            const Clock::time_point at{nanoseconds{event.at}};
            if (event.kind == 0) {
                clock.report(nanoseconds{event.heard_ns}, at);
                continue;
            }
            const auto position = static_cast<double>(clock.position(at).count());
            const auto wall = static_cast<double>(event.at);
            if (position > 0) offsets.push_back((position - (wall + trace.line_reach_ns)) / 1e6);
            if (previous_position > 0) {
                const double step = ((position - previous_position) - (wall - previous_at)) / 1e6;
                squares += step * step;
                ++steps;
            }
            previous_at = wall;
            previous_position = position;
        }
        if (offsets.empty() || steps == 0) {
            fmt::print("{}: the clock never started\n", argv[i]);
            continue;
        }
        std::sort(offsets.begin(), offsets.end());
        fmt::print("{}: position − the sink's line median {:+.2f} ms, lowest {:+.2f} ms, highest {:+.2f} ms "
                   "(spread {:.2f} ms); jitter RMS {:.4f} ms\n",
                   argv[i], offsets[offsets.size() / 2], offsets.front(), offsets.back(),
                   offsets.back() - offsets.front(), std::sqrt(squares / static_cast<double>(steps)));
    }
    return status;
}
