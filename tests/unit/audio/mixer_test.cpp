/*
 * Checks that the mixer sums its sources into the device buffer and spreads a mono source over
 * both channels. It also checks that a report of device frames played becomes each source's own
 * heard time, counted from the device frame at which that source was attached and capped at what
 * it supplied. LevelSource counts its reads and keeps its last heard() call so the test can check
 * both.
 */
#include "audio/mixer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace orvel::audio {
namespace {

using namespace std::chrono_literals;

// A constant level for a fixed number of frames; remembers what it heard.
class LevelSource final : public MixerSource {
public:
    LevelSource(SourceFormat format, float level, std::size_t frames) : format_(format), level_(level), left_(frames) {}

    [[nodiscard]] SourceFormat format() const noexcept override { return format_; }
    std::size_t read(std::span<float> out) override {
        ++reads;
        // Returning fewer frames than out has room for marks the source's end, as `b` does after
        // its 100 frames.
        const std::size_t count = std::min(out.size() / format_.channels, left_);
        std::fill_n(out.begin(), count * format_.channels, level_);
        left_ -= count;
        return count;
    }
    void heard(std::chrono::nanoseconds time, bool complete, std::chrono::steady_clock::time_point) override {
        last_heard = time;
        last_complete = complete;
    }

    int reads = 0;
    std::chrono::nanoseconds last_heard{-1};
    bool last_complete = false;

private:
    SourceFormat format_;
    float level_;
    std::size_t left_;
};

std::vector<float> render(Mixer& mixer, std::size_t frames) {
    // Filled with -1 so any sample the mixer leaves unwritten differs from silence.
    std::vector<float> out(frames * mixer.channels(), -1.0f);
    mixer.render(out);
    return out;
}

TEST(Mixer, SumsSourcesAndTellsEachWhatOfItWasHeard) {
    Mixer mixer(48000, 2, 240);
    const auto a = std::make_shared<LevelSource>(SourceFormat{48000, 2}, 0.25f, 100'000);
    const auto b = std::make_shared<LevelSource>(SourceFormat{48000, 1}, 0.5f, 100);

    EXPECT_EQ(render(mixer, 240), std::vector<float>(480, 0.0f)) << "silence with no source";
    mixer.attach(a);
    EXPECT_EQ(render(mixer, 240), std::vector<float>(480, 0.25f));
    mixer.attach(b);
    const auto both = render(mixer, 240);
    EXPECT_EQ(both[0], 0.75f);
    EXPECT_EQ(both[199], 0.75f) << "the mono source reaches both channels";
    // Sample 200 is frame 100, the first frame after `b`'s 100 frames.
    EXPECT_EQ(both[200], 0.25f) << "the short source has ended";

    const auto at = std::chrono::steady_clock::now();
    // Device frames 0-239 were rendered before `a` came, 240-479 before `b`.
    mixer.report(200, at);
    EXPECT_EQ(a->last_heard, 0ns);
    EXPECT_EQ(b->last_heard, 0ns) << "nothing of it heard yet";
    mixer.report(540, at);
    // `a` joined at device frame 240, so by 540 it has 300 frames heard; `b` joined at 480, so 60.
    EXPECT_EQ(a->last_heard, 300 * 1'000'000'000ns / 48000);
    EXPECT_EQ(b->last_heard, 60 * 1'000'000'000ns / 48000);
    EXPECT_FALSE(b->last_complete);
    mixer.report(700, at);
    // 700 - 480 = 220 frames have passed, capped at `b`'s 100, and only then is it complete.
    EXPECT_EQ(b->last_heard, 100 * 1'000'000'000ns / 48000) << "never more than it played";
    EXPECT_TRUE(b->last_complete);
    EXPECT_FALSE(a->last_complete);

    mixer.detach(*a);
    const int reads = a->reads;
    EXPECT_EQ(render(mixer, 240), std::vector<float>(480, 0.0f));
    EXPECT_EQ(a->reads, reads) << "a detached source is not read again";
}

} // namespace
} // namespace orvel::audio
