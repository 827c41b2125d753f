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
    while (Clock::now() - started < 2s) {
        std::this_thread::sleep_for(10ms);
        const auto now = player->position();
        ASSERT_GE(now, last) << "went backwards";
        last = now;
    }
    const auto elapsed = Clock::now() - started;
    const auto position = player->position();
    // Between the device's reports the position runs on with the wall clock,
    // by design up to two device periods past the last report, so it may lead
    // what was truly heard by that much. What is heard trails what was written
    // by the device's latency; allow a loaded machine plenty of it.
    const auto period = std::chrono::nanoseconds(
        static_cast<std::int64_t>(output->format().period_frames) * 1'000'000'000 /
        std::int64_t{output->format().rate});
    EXPECT_LE(position, elapsed + std::max(2 * period, std::chrono::nanoseconds(10ms)));
    EXPECT_GE(position, elapsed - 300ms);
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
