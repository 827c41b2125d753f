#include "audio/converter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvel::audio {
namespace {

// A sine on every channel, channel c at amplitude `amplitude / (c + 1)`, so
// that a swapped, lost or mixed channel shows in the output's amplitudes.
class SineSource final : public MixerSource {
public:
    SineSource(SourceFormat format, double frequency, double amplitude, std::size_t frames)
        : format_(format), frequency_(frequency), amplitude_(amplitude), frames_(frames) {}

    [[nodiscard]] SourceFormat format() const noexcept override { return format_; }

    std::size_t read(std::span<float> out) override {
        const std::size_t count = std::min(out.size() / format_.channels, frames_ - next_);
        for (std::size_t f = 0; f < count; ++f, ++next_) {
            const double phase = 2 * std::numbers::pi * frequency_ * static_cast<double>(next_) / format_.rate;
            for (unsigned c = 0; c < format_.channels; ++c)
                out[f * format_.channels + c] = static_cast<float>(amplitude_ / (c + 1) * std::sin(phase));
        }
        return count;
    }

    void heard(std::chrono::nanoseconds, bool, std::chrono::steady_clock::time_point) override {}

private:
    SourceFormat format_;
    double frequency_;
    double amplitude_;
    std::size_t frames_;
    std::size_t next_ = 0;
};

struct ConversionCase {
    std::string name;
    SourceFormat from;
    SourceFormat to;
    double frequency;
    std::vector<double> amplitudes; // expected per output channel, for a source amplitude of 0.8
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

std::vector<ConversionCase> conversion_cases() {
    return {
        {"same_rate_stereo", {48000, 2}, {48000, 2}, 1000, {0.8, 0.4}},
        {"cd_rate_mono_to_stereo", {44100, 1}, {48000, 2}, 1000, {0.8, 0.8}},
        {"low_rate_mono_to_stereo", {22050, 1}, {48000, 2}, 440, {0.8, 0.8}},
        {"high_rate_stereo_down", {96000, 2}, {48000, 2}, 3000, {0.8, 0.4}},
        {"stereo_to_mono_averages", {48000, 2}, {44100, 1}, 1000, {0.6}},
        {"stereo_to_four_channels", {32000, 2}, {48000, 4}, 500, {0.8, 0.4, 0.0, 0.0}},
        {"mono_to_quad_fills_the_front_pair", {48000, 1}, {48000, 4}, 1000, {0.8, 0.8, 0.0, 0.0}},
    };
}

class AudioConverterTable : public ::testing::TestWithParam<ConversionCase> {};

// Every output sample must lie on the sine the source described, at the
// output's own sample times: amplitude, frequency and timing all show.
TEST_P(AudioConverterTable, KeepsTheSineAtTheNewRateAndLayout) {
    const ConversionCase& c = GetParam();
    const std::size_t source_frames = c.from.rate / 4; // 250 ms
    SineSource source(c.from, c.frequency, 0.8, source_frames);
    AudioConverter converter(c.from, c.to.rate, c.to.channels);

    // Pulled in uneven steps, as the output thread does.
    std::vector<float> out;
    std::vector<float> step(97 * c.to.channels);
    for (;;) {
        const std::size_t got = converter.pull(source, step);
        out.insert(out.end(), step.begin(), step.begin() + static_cast<std::ptrdiff_t>(got * c.to.channels));
        if (got * c.to.channels < step.size()) break;
    }
    const std::size_t frames = out.size() / c.to.channels;
    EXPECT_EQ(static_cast<std::int64_t>(frames), converter.output_frames(static_cast<std::int64_t>(source_frames)));
    EXPECT_NEAR(static_cast<double>(frames) / c.to.rate, 0.25, 1.0 / c.to.rate);

    for (unsigned ch = 0; ch < c.to.channels; ++ch) {
        double worst = 0;
        // Skip the edges: interpolation starts from and ends in silence.
        const std::size_t edge = 3 * (c.to.rate / c.from.rate + 1);
        for (std::size_t f = edge; f + edge < frames; ++f) {
            const double t = static_cast<double>(f) / c.to.rate;
            const double expected = c.amplitudes[ch] * std::sin(2 * std::numbers::pi * c.frequency * t);
            worst = std::max(worst, std::abs(out[f * c.to.channels + ch] - expected));
        }
        EXPECT_LT(worst, 0.01) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Conversions, AudioConverterTable, ::testing::ValuesIn(conversion_cases()),
                         [](const auto& p) { return p.param.name; });

// At the same rate and layout the samples pass unchanged, so a track reaches
// a 16-bit device exactly as decoded.
TEST(AudioConverter, PassesSamplesUnchangedAtTheSameFormat) {
    SineSource source({48000, 2}, 1234, 0.9, 1000);
    SineSource reference({48000, 2}, 1234, 0.9, 1000);
    AudioConverter converter({48000, 2}, 48000, 2);
    std::vector<float> out(2000);
    std::vector<float> expected(2000);
    ASSERT_EQ(converter.pull(source, out), 1000u);
    ASSERT_EQ(reference.read(expected), 1000u);
    EXPECT_EQ(out, expected);
}

} // namespace
} // namespace orvel::audio
