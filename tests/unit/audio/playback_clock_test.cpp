#include "audio/playback_clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace orvel::audio {
namespace {

using namespace std::chrono_literals;
using Clock = PlaybackClock::Clock;
using std::chrono::nanoseconds;

const Clock::time_point start_time{std::chrono::seconds{1000}};
constexpr auto track_length = 10'000ms;
constexpr auto max_lead = 20ms;

Clock::time_point at_ms(double ms) { return start_time + nanoseconds{std::llround(ms * 1e6)}; }
double to_ms(nanoseconds d) { return static_cast<double>(d.count()) / 1e6; }

// A timeline of reports and of what the position must be at given instants.
// Between steps the runner reads the position every millisecond and checks
// that it never goes backwards.
struct Step {
    enum class Kind { Report, Expect, Hold } kind;
    double at_ms;
    double lo_ms = 0; // Report: the heard time; Expect: the accepted range
    double hi_ms = 0;
};

struct Script {
    std::vector<Step> steps;

    Script& report(double heard_ms, double at) {
        steps.push_back({Step::Kind::Report, at, heard_ms});
        return *this;
    }
    // A device playing in real time `latency_ms` behind, reporting every 10 ms.
    Script& playing(double from, double to, double latency_ms) {
        for (double at = from; at <= to; at += 10) report(std::max(0.0, at - latency_ms), at);
        return *this;
    }
    Script& expect(double at, double lo, double hi) {
        steps.push_back({Step::Kind::Expect, at, lo, hi});
        return *this;
    }
    Script& expect(double at, double value) { return expect(at, value - 1e-3, value + 1e-3); }
    // The same position as at the previous expectation.
    Script& hold(double at) {
        steps.push_back({Step::Kind::Hold, at});
        return *this;
    }
};

struct ClockCase {
    std::string name;
    Script script;
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

std::vector<ClockCase> clock_cases() {
    std::vector<ClockCase> cases;
    cases.push_back(
        {"zero_until_audio_is_heard", Script().expect(0, 0).report(0, 5).report(0, 40).expect(100, 0).hold(500)});
    cases.push_back({"follows_audio_heard_behind_the_writes",
                     Script().playing(0, 1000, 60).expect(1000, 940).expect(1005, 945).expect(1009, 949)});
    cases.push_back({"runs_at_most_the_lead_past_the_last_report",
                     Script().playing(0, 500, 60).expect(505, 445).expect(600, 460).hold(5000)});
    cases.push_back({"stands_still_on_a_stalled_device", Script()
                                                             .playing(0, 500, 60)
                                                             .report(440, 510)
                                                             .report(440, 530)
                                                             .report(440, 550)
                                                             .expect(550, 440, 460)
                                                             .report(440, 700)
                                                             .hold(700)
                                                             .report(440, 3000)
                                                             .hold(3000)});
    cases.push_back({"moves_again_when_a_stalled_device_resumes", Script()
                                                                      .playing(0, 500, 60)
                                                                      .report(440, 600)
                                                                      .report(440, 700)
                                                                      .expect(700, 440, 460)
                                                                      .playing(710, 3000, 270)
                                                                      .expect(3000, 2729, 2731)});
    cases.push_back({"stops_at_the_end_of_the_track",
                     Script().playing(9800, 10200, 0).report(10000, 10300).expect(10300, 10000).hold(20000)});
    cases.push_back({"never_passes_the_length_even_when_told_more",
                     Script().playing(9900, 10000, 0).report(12000, 10010).expect(10010, 10000).hold(11000)});
    cases.push_back({"catches_up_at_once_after_a_long_silence_from_the_output",
                     Script().playing(0, 500, 0).report(700, 700).expect(700, 700)});
    cases.push_back({"ignores_a_report_that_goes_back", Script()
                                                            .playing(0, 500, 0)
                                                            .report(300, 510)
                                                            .expect(510, 500, 511)
                                                            .playing(520, 800, 0)
                                                            .expect(800, 799, 801)});
    // A latency that grows by 2 ms is absorbed over a few hundred ms instead of
    // one step: after 10 ms the position has moved at most 5 % off the clock.
    cases.push_back(
        {"steers_small_errors_gently",
         Script().playing(0, 500, 0).playing(510, 2000, 2).expect(510, 509.4, 510.1).expect(2000, 1997.9, 1998.1)});
    return cases;
}

class PlaybackClockTable : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PlaybackClockTable, MatchesTheTimeline) {
    PlaybackClock clock({track_length, max_lead});
    double queried_ms = -1;
    double last = 0;
    double previous_expectation = 0;
    const auto read_until = [&](double until) {
        for (double t = queried_ms + 1; t <= until; t += 1) {
            const double now = to_ms(clock.position(at_ms(t)));
            ASSERT_GE(now, last) << "went backwards at " << t << " ms";
            ASSERT_LE(now, to_ms(track_length));
            last = now;
            queried_ms = t;
        }
    };
    // Reports and expectations may interleave out of order in the script;
    // run them in time order, a report before a reading at the same instant.
    std::vector<Step> steps = GetParam().script.steps;
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        if (a.at_ms != b.at_ms) return a.at_ms < b.at_ms;
        return a.kind == Step::Kind::Report && b.kind != Step::Kind::Report;
    });
    for (const Step& step : steps) {
        read_until(step.at_ms - 1);
        if (::testing::Test::HasFatalFailure()) return;
        switch (step.kind) {
        case Step::Kind::Report: clock.report(nanoseconds{std::llround(step.lo_ms * 1e6)}, at_ms(step.at_ms)); break;
        case Step::Kind::Expect: {
            const double now = to_ms(clock.position(at_ms(step.at_ms)));
            EXPECT_GE(now, step.lo_ms) << "at " << step.at_ms << " ms";
            EXPECT_LE(now, step.hi_ms) << "at " << step.at_ms << " ms";
            previous_expectation = now;
            break;
        }
        case Step::Kind::Hold:
            EXPECT_EQ(to_ms(clock.position(at_ms(step.at_ms))), previous_expectation) << "at " << step.at_ms << " ms";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Timelines, PlaybackClockTable, ::testing::ValuesIn(clock_cases()),
                         [](const auto& p) { return p.param.name; });

// The frame-to-frame step of the position stays within 5 % of the wall clock
// while reports carry a millisecond of noise.
TEST(PlaybackClock, SmoothsNoisyReports) {
    PlaybackClock clock({track_length, max_lead});
    double previous = 0;
    double worst_step_error = 0;
    double worst_offset = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const double now = frame * 16.7;
        for (double at = now - 16.7 + 5; at <= now; at += 5) {
            if (at < 0) continue;
            const double noise = (std::fmod(at * 7.3, 2.0) - 1.0); // within ±1 ms
            clock.report(nanoseconds{std::llround(std::max(0.0, at - 30 + noise) * 1e6)}, at_ms(at));
        }
        const double position = to_ms(clock.position(at_ms(now)));
        if (frame > 60) {
            worst_step_error = std::max(worst_step_error, std::abs((position - previous) - 16.7));
            worst_offset = std::max(worst_offset, std::abs(position - (now - 30)));
        }
        previous = position;
    }
    EXPECT_LT(worst_step_error, 16.7 * 0.05);
    EXPECT_LT(worst_offset, 2.0);
}

} // namespace
} // namespace orvel::audio
