// Music playback on the real default device: run inside scripts/vdesk, where
// ALSA's default device plays into the desktop's sound server.
#include "audio/audio.hpp"
#include "main/assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace orvel::audio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DefaultAudioDevice, PlaysTheTrackAndThePositionFollowsTheWallClock) {
    auto output = AudioOutput::open_default();
    ASSERT_TRUE(output.has_value()) << output.error().text();
    EXPECT_GT(output->format().rate, 0u);
    EXPECT_GT(output->format().channels, 0u);

    // Sound may start before play returns, so the wall clock starts first:
    // nothing can have been heard before the call.
    const auto started = Clock::now();
    auto player = MusicPlayer::play(*output, orvel::main::assets::music());
    ASSERT_TRUE(player.has_value()) << player.error().text();
    std::chrono::nanoseconds last{0};
    while (Clock::now() - started < 4s) {
        std::this_thread::sleep_for(10ms);
        const auto now = player->position();
        ASSERT_GE(now, last) << "went backwards";
        last = now;
    }
    // Read in this order, the wall clock has run at least as long as the
    // position could have, however long the thread waits in between.
    const auto position = player->position();
    const auto elapsed = Clock::now() - started;
    // Between the device's reports the position runs on with the wall clock,
    // by design up to two device periods past the last report, so it may lead
    // what was truly heard by that much.
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(output->format().period_frames) *
                                                 1'000'000'000 / std::int64_t{output->format().rate});
    EXPECT_LE(position, elapsed + std::max(2 * period, std::chrono::nanoseconds(10ms)));
    // What is heard trails the wall clock by the device's latency, and on a
    // loaded machine by however far the sound server falls behind; how far
    // is measured by bench/audio_clock_bench, not here (while builds ran,
    // 2 s of play here trailed by anything from 0 to 650 ms). Only a position
    // that is stuck or moves at under half the wall clock's pace fails.
    const auto lag = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed - position);
    RecordProperty("lag_ms", std::to_string(lag.count()));
    EXPECT_GE(position, elapsed / 2) << "the position trails the wall clock by " << lag.count() << " ms";
}

// With no sound server behind ALSA's default device the output cannot open,
// and says why in one line of its own.
TEST(DefaultAudioDevice, WithoutASoundServerOpeningFailsWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char path[] = "/tmp/orvel-alsa-XXXXXX";
            const int fd = mkstemp(path);
            if (fd < 0) std::exit(2);
            close(fd);
            std::ofstream(path) << "pcm.!default { type pulse server \"unix:/nonexistent/orvel/socket\" }\n";
            const std::string config = std::string("/usr/share/alsa/alsa.conf:") + path;
            setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
            unsetenv("PULSE_SERVER");
            const auto output = AudioOutput::open_default();
            std::remove(path);
            if (output) std::exit(1);
            std::fprintf(stderr, "[%s]\n", output.error().text().c_str());
            std::exit(output.error().kind() == AudioError::Kind::NoOutput ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(
            ::testing::HasSubstr("[no audio output: cannot open ALSA device \"default\": Connection refused]"),
            ::testing::Not(::testing::HasSubstr("ALSA lib"))));
}

} // namespace
} // namespace orvel::audio
