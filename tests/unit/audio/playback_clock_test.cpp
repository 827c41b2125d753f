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
    // The same, with a latency that moves steadily from one value to another,
    // as a sound server's wandering estimate of its delay does.
    Script& wandering(double from, double to, double latency_from, double latency_to) {
        for (double at = from; at <= to; at += 10) {
            const double latency = latency_from + (latency_to - latency_from) * (at - from) / (to - from);
            report(std::max(0.0, at - latency), at);
        }
        return *this;
    }
    // Reports in bursts, eight a few microseconds apart every 50 ms, as an
    // output thread filling a device period by period sends them, with the
    // latency wandering as above and a tenth of a millisecond of noise.
    Script& bursts(double from, double to, double latency_from, double latency_to) {
        for (double at = from; at <= to; at += 50) {
            const double latency = latency_from + (latency_to - latency_from) * (at - from) / (to - from);
            for (int i = 0; i < 8; ++i) {
                const double noise = i % 2 == 0 ? 0.05 : -0.05;
                report(std::max(0.0, at + 0.003 * i - latency + noise), at + 0.003 * i);
            }
        }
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
    cases.push_back(
        {"follows_audio_heard_behind_the_writes",
         Script().playing(0, 1000, 60).expect(150, 0).expect(170, 110).expect(1000, 940).expect(1009, 949)});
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
    // A lasting change of 2 ms is followed at a quarter of a millisecond per
    // second: small changes of the reports are not taken at their word. The
    // frame steps meanwhile stay within 5 % of the wall clock.
    cases.push_back(
        {"absorbs_a_small_change_slowly",
         Script().playing(0, 500, 0).playing(510, 2000, 2).expect(510, 509.4, 510.1).expect(2000, 1999.55, 1999.72)});
    // The sound runs 5 ms behind the writes throughout, while the reports
    // stray 18 ms further over two seconds and take four to come back.
    cases.push_back({"sees_through_a_wandering_estimate", Script()
                                                              .playing(0, 1000, 5)
                                                              .wandering(1010, 3000, 5, 23)
                                                              .wandering(3010, 7000, 23, 5)
                                                              .playing(7010, 8000, 5)
                                                              .expect(3000, 2994.4, 2995.01)
                                                              .expect(5000, 4993.5, 4995.01)
                                                              .expect(8000, 7993.5, 7995.01)});
    // The same straying, from just after the start, with reports in bursts.
    cases.push_back({"sees_through_a_wandering_estimate_from_the_start",
                     Script().bursts(0, 300, 5, 5).bursts(350, 4000, 5, 15).expect(4000, 3994.0, 3995.01)});
    // The first estimates after a start run 25 ms ahead of the sound, then
    // come down to it: the clock starts once they have agreed for 100 ms.
    cases.push_back({"starts_once_the_first_estimates_have_settled", Script()
                                                                         .report(25, 0)
                                                                         .report(35, 10)
                                                                         .report(45, 20)
                                                                         .wandering(30, 50, 5, 0)
                                                                         .playing(60, 1000, 0)
                                                                         .expect(145, 0)
                                                                         .expect(150, 150)
                                                                         .expect(1000, 1000)});
    // A device that says it plays but does not: nothing starts.
    cases.push_back({"does_not_start_on_a_device_that_does_not_play",
                     Script().report(50, 0).report(50, 100).report(50, 200).expect(300, 0).hold(1000)});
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

// The output thread measures, then may wait before its report lands: a read of
// the position at a later instant can come between. The late report must not
// carry the position forward by the wait.
TEST(PlaybackClock, ALateReportDoesNotPushThePositionAhead) {
    PlaybackClock clock({track_length, max_lead});
    for (double at = 100; at <= 1000; at += 10) clock.report(nanoseconds{std::llround(at * 1e6)}, at_ms(at));
    EXPECT_EQ(to_ms(clock.position(at_ms(1013))), 1013);
    clock.report(1008ms, at_ms(1008));
    EXPECT_NEAR(to_ms(clock.position(at_ms(1014))), 1014, 0.01);
    clock.report(1020ms, at_ms(1020));
    EXPECT_NEAR(to_ms(clock.position(at_ms(1030))), 1030, 0.01);
}

// A track shorter than the start's wait still runs to its end.
TEST(PlaybackClock, StartsOnAShortTrackWhenAllOfItIsHeard) {
    PlaybackClock clock({30ms, max_lead});
    clock.report(10ms, at_ms(10));
    EXPECT_EQ(clock.position(at_ms(10)), 0ns);
    clock.report(30ms, at_ms(30));
    EXPECT_EQ(clock.position(at_ms(30)), 30ms);
    EXPECT_EQ(clock.position(at_ms(500)), 30ms);
}

// A sound card whose crystal runs 200 ppm fast or slow against ours is
// followed: over a minute its sound drifts 12 ms from the wall clock, and the
// position stays on it.
TEST(PlaybackClock, FollowsADeviceClockThatDrifts) {
    for (const double ppm : {200.0, -200.0}) {
        PlaybackClock clock({100s, max_lead});
        double worst = 0;
        for (double at = 0; at <= 60'000; at += 5) {
            const double sound = at * (1 + ppm * 1e-6) - 20;
            clock.report(nanoseconds{std::llround(std::max(0.0, sound) * 1e6)}, at_ms(at));
            if (at >= 1000) worst = std::max(worst, std::abs(to_ms(clock.position(at_ms(at))) - sound));
        }
        EXPECT_LT(worst, 0.1) << ppm << " ppm";
    }
}

} // namespace
} // namespace orvel::audio
