#include "audio/vorbis_decoder.hpp"
#include "main/assets.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvel::audio {
namespace {

// The embedded track decodes from its first byte to its end, in the format
// the output is set up for, and lasts as long as the demo needs it to.
TEST(EmbeddedTrack, DecodesToStereo48kOfTheRightLength) {
    auto decoder = VorbisDecoder::open(orvel::main::assets::music());
    ASSERT_TRUE(decoder.has_value()) << decoder.error().text();
    EXPECT_EQ(decoder->channels(), 2u);
    EXPECT_EQ(decoder->rate(), 48000u);

    std::vector<float> block(4096 * 2);
    std::int64_t frames = 0;
    float peak = 0;
    for (;;) {
        const std::size_t got = decoder->read(block);
        for (std::size_t i = 0; i < got * 2; ++i) peak = std::max(peak, std::abs(block[i]));
        frames += static_cast<std::int64_t>(got);
        if (got * 2 < block.size()) break;
    }
    EXPECT_TRUE(decoder->finished()) << "stopped early, at frame " << frames;
    EXPECT_EQ(frames, decoder->length_frames());
    const double seconds = static_cast<double>(frames) / 48000.0;
    EXPECT_GE(seconds, 105.5);
    EXPECT_LE(seconds, 108.0);
    EXPECT_GT(peak, 0.01f) << "the track is silent";
}

} // namespace
} // namespace orvel::audio
