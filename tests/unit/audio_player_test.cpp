// The player and the output together, on a device the test drives: the test
// decides when time passes and how much audio the device plays, and reads the
// position at the device's own time, so every figure is exact.
#include "audio/audio.hpp"
#include "audio/pcm_device.hpp"
#include "core/fatal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace orvel::audio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr unsigned kRate = 48000;
constexpr unsigned kChannels = 2;
// 480 frames at 48000 per second are 10 ms, so each play(10ms) below consumes exactly one period;
// likewise 2400 frames are the 50 ms the device can hold at most.
constexpr std::size_t kPeriod = 480;    // 10 ms
constexpr std::size_t kCapacity = 2400; // 50 ms
// The player lets its position run two periods past the device's last word.
constexpr nanoseconds kMaxLead = 20ms;

// A sine encoded as Ogg Vorbis in memory.
std::vector<std::byte> encode_sine(unsigned rate, unsigned channels, std::size_t frames, double frequency,
                                   double amplitude) {
    // Set-up runs in dependency order: info, VBR quality 0.8, comment, DSP state, block, then an
    // Ogg stream with serial 1. EXPECT_EQ only records a failure here and encoding goes on.
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), 0.8f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<std::byte> out;
    ogg_page page;
    const auto append = [&](const ogg_page& p) {
        const auto* header = reinterpret_cast<const std::byte*>(p.header);
        const auto* body = reinterpret_cast<const std::byte*>(p.body);
        out.insert(out.end(), header, header + p.header_len);
        out.insert(out.end(), body, body + p.body_len);
    };
    ogg_packet identification, comments, codebooks;
    // The three header packets are produced before any audio and flushed onto pages of their own,
    // so every track made with the same settings starts with the same header bytes, which
    // bad_streams relies on.
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    // Pulls every block the encoder has ready through analysis and bitrate management, puts each
    // packet into the stream and appends only pages that are full; partial pages wait for the
    // final flush.
    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) append(page);
            }
        }
    };
    // Feeds the encoder at most 1024 frames at a time; 24000 frames go in as 23 chunks of 1024 and
    // one of 448.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min<std::size_t>(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) {
            // Time comes from the absolute frame index, so the sine's phase runs on without a jump
            // across chunk boundaries.
            const double t = static_cast<double>(done + i) / rate;
            // Every channel gets the same sample, which makes left and right identical in the
            // stereo tracks.
            for (unsigned c = 0; c < channels; ++c)
                buffer[c][i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * t));
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
        done += count;
    }
    // Writing zero frames marks the end of the stream, so the last partial block comes out in the
    // drain and the flush after it emits the final short page.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    // Released in the reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// What the test and the device share. Time only passes when the test says so.
class FakeDeviceState {
public:
    // Test side ---------------------------------------------------------------

    // `duration` passes and the device plays as much audio.
    void play(nanoseconds duration) {
        // Time moves and the device consumes the matching frames: 10 ms gives 10'000'000 × 48000 /
        // 1e9 = 480 frames. consume stops at what is queued, so a short queue plays less while the
        // full duration still passes.
        const std::scoped_lock lock(mutex_);
        now_ += duration;
        consume(static_cast<std::size_t>(duration.count() * kRate / 1'000'000'000));
        // A new generation makes settle wait until the output has refilled the device and read its
        // timing again.
        changed();
    }

    // `duration` passes and the device plays nothing.
    void stall(nanoseconds duration) {
        const std::scoped_lock lock(mutex_);
        now_ += duration;
        changed();
    }

    // The device plays out all it holds and runs dry; the next write fails as
    // ALSA's do after an underrun.
    void underrun() {
        const std::scoped_lock lock(mutex_);
        // The clock advances by exactly what was queued: a full device of 2400 frames takes 50 ms.
        now_ += nanoseconds{static_cast<std::int64_t>(queued_.size() / kChannels) * 1'000'000'000 / kRate};
        consume(queued_.size() / kChannels);
        fail_next_write_ = true;
        changed();
    }

    // Waits until the output has filled the device and reported since the
    // last change.
    [[nodiscard]] bool settle() {
        std::unique_lock lock(mutex_);
        // Gives false after 10 s. It passes only once wait_writable has marked the current
        // generation idle.
        return changed_.wait_for(lock, 10s, [&] { return idle_generation_ == generation_; });
    }

    Clock::time_point now() {
        const std::scoped_lock lock(mutex_);
        return now_;
    }
    // Played samples over channels give frames, and frames over the rate give time: 480 frames are
    // 10 ms.
    nanoseconds heard() {
        const std::scoped_lock lock(mutex_);
        return nanoseconds{static_cast<std::int64_t>(played_.size() / kChannels) * 1'000'000'000 / kRate};
    }
    std::vector<float> played() {
        const std::scoped_lock lock(mutex_);
        return played_;
    }
    int recoveries() {
        const std::scoped_lock lock(mutex_);
        return recoveries_;
    }
    bool closed() {
        const std::scoped_lock lock(mutex_);
        return closed_;
    }

    // Device side ---------------------------------------------------------------

    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The output counts as idle only when the device is full and timing() has been read since
        // the last change. Only then is the generation marked idle and settle woken.
        if (queued_.size() == kCapacity * kChannels && reported_generation_ == generation_) {
            idle_generation_ = generation_;
            changed_.notify_all();
        }
        // Returns the free room in frames, which is 0 if the timeout ran out with the device still
        // full.
        changed_.wait_for(lock, timeout, [&] { return queued_.size() < kCapacity * kChannels; });
        return kCapacity - queued_.size() / kChannels;
    }

    std::expected<std::size_t, PcmFailure> write(std::span<const float> samples) {
        const std::scoped_lock lock(mutex_);
        // The failure is used up by this one write; the next write succeeds.
        if (fail_next_write_) {
            fail_next_write_ = false;
            return std::unexpected(PcmFailure{-EPIPE});
        }
        // Takes only whole frames that fit: 960 samples against 2000 queued frames give min(480,
        // 400) = 400 frames. The result counts frames, not samples.
        const std::size_t frames = std::min(samples.size() / kChannels, kCapacity - queued_.size() / kChannels);
        const auto end = samples.begin() + static_cast<std::ptrdiff_t>(frames * kChannels);
        queued_.insert(queued_.end(), samples.begin(), end);
        return frames;
    }

    std::expected<PcmTiming, PcmFailure> timing() {
        const std::scoped_lock lock(mutex_);
        // Records that this generation was reported. The timing carries the queued frames and the
        // test's clock, so the player's position follows time the test sets and not the real
        // clock.
        reported_generation_ = generation_;
        return PcmTiming{static_cast<std::int64_t>(queued_.size() / kChannels), now_};
    }

    // Counts every call, but only -EPIPE, the underrun's code, reports the device as recovered.
    bool recover(PcmFailure failure) {
        const std::scoped_lock lock(mutex_);
        ++recoveries_;
        return failure.code == -EPIPE;
    }

    void close() {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
    }

private:
    // Moves samples from the front of the queue to played_, never more than are queued.
    void consume(std::size_t frames) {
        const auto count = static_cast<std::ptrdiff_t>(std::min(frames * kChannels, queued_.size()));
        played_.insert(played_.end(), queued_.begin(), queued_.begin() + count);
        queued_.erase(queued_.begin(), queued_.begin() + count);
    }
    void changed() {
        ++generation_;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point now_{std::chrono::seconds{100}};
    std::deque<float> queued_;
    std::vector<float> played_;
    bool fail_next_write_ = false;
    int recoveries_ = 0;
    bool closed_ = false;
    // Starting the generation ahead of the reported and idle ones means settle cannot pass before
    // the first timing read after the device fills.
    std::uint64_t generation_ = 1;
    std::uint64_t reported_generation_ = 0;
    std::uint64_t idle_generation_ = 0;
};

class FakePcmDevice final : public PcmDevice {
public:
    explicit FakePcmDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}
    // Closing is recorded in the shared state, so the test can see it after the output that owns
    // this device is gone.
    ~FakePcmDevice() override { state_->close(); }
    FakePcmDevice(const FakePcmDevice&) = delete;
    FakePcmDevice& operator=(const FakePcmDevice&) = delete;

    // Rate, channels, period and capacity, in that order, from the constants above.
    [[nodiscard]] PcmFormat format() const noexcept override { return {kRate, kChannels, kPeriod, kCapacity}; }
    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        return state_->wait_writable(timeout);
    }
    std::expected<std::size_t, PcmFailure> write(std::span<const float> samples) override {
        return state_->write(samples);
    }
    std::expected<PcmTiming, PcmFailure> timing() override { return state_->timing(); }
    bool recover(PcmFailure failure) override { return state_->recover(failure); }
    void drop() noexcept override {}

private:
    std::shared_ptr<FakeDeviceState> state_;
};

// The device shares its state with the test, which drives and reads it while the output owns the
// device.
AudioOutput open_fake_output(const std::shared_ptr<FakeDeviceState>& state) {
    auto output = AudioOutput::open_with(std::make_unique<FakePcmDevice>(state));
    EXPECT_TRUE(output.has_value());
    return std::move(*output);
}

class PlayerOnFakeDevice : public ::testing::Test {
protected:
    // track_ is declared before player_, so the bytes are destroyed after the player.
    void start(const std::vector<std::byte>& track) {
        track_ = track;
        auto played = MusicPlayer::play(output_, track_);
        ASSERT_TRUE(played.has_value()) << played.error().text();
        player_.emplace(std::move(*played));
        // Waits until the output has filled the device before the test lets any time pass.
        ASSERT_TRUE(device_->settle());
    }
    // Plays `steps` steps of 10 ms; the position must never go backwards.
    void play_steps(int steps) {
        for (int i = 0; i < steps; ++i) {
            device_->play(10ms);
            ASSERT_TRUE(device_->settle());
            const auto now = position();
            ASSERT_GE(now, last_) << "went backwards";
            last_ = now;
        }
    }
    // Position is read at the fake clock's time, which makes each figure exact.
    nanoseconds position() { return player_->position_at(device_->now()); }

    // device_ must come before output_, since output_'s initializer opens the fake device on it.
    std::shared_ptr<FakeDeviceState> device_ = std::make_shared<FakeDeviceState>();
    AudioOutput output_ = open_fake_output(device_);
    std::vector<std::byte> track_;
    std::optional<MusicPlayer> player_;
    nanoseconds last_{0};
};

TEST_F(PlayerOnFakeDevice, PositionIsTheAudioHeardAndStopsAtTheEnd) {
    // Half a second at 48000 frames per second is 24000 frames, a length of 500 ms.
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(kRate, kChannels, kRate / 2, 440, 0.5)));
    ASSERT_EQ(player_->length(), 500ms);
    EXPECT_EQ(position(), 0ns) << "the device is full but has played nothing";

    // Seventy steps are 700 ms, running 200 ms past the track's end to check that the position
    // stays at 500 ms.
    for (int step = 1; step <= 70; ++step) {
        ASSERT_NO_FATAL_FAILURE(play_steps(1));
        // Written: everything played plus a full device; heard: only the played.
        const auto heard = std::min(device_->heard(), nanoseconds{500ms});
        ASSERT_EQ(heard, std::min(nanoseconds{step * 10ms}, nanoseconds{500ms}));
        ASSERT_EQ(position(), heard) << "after " << step * 10 << " ms";
        // Reading 5 ms after the device's last report, the position may move ahead by no more than
        // those 5 ms and never past the end.
        const auto ahead = player_->position_at(device_->now() + 5ms);
        ASSERT_GE(ahead, heard);
        ASSERT_LE(ahead, std::min(heard + 5ms, nanoseconds{500ms}));
    }
    EXPECT_EQ(player_->position_at(device_->now() + 10s), 500ms) << "never past the end";
}

TEST_F(PlayerOnFakeDevice, StandsStillWhileTheDeviceStallsAndMovesWhenItResumes) {
    // A two-second track, so neither the stalls nor the 100 steps after them reach its end.
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(kRate, kChannels, 2 * kRate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    const auto heard = device_->heard();
    std::vector<nanoseconds> during;
    // Each 15 ms stall passes time without playing. By the second stall the 30 ms elapsed already
    // exceed the 20 ms lead, so from the third reading on the position must hold still.
    for (int i = 0; i < 8; ++i) {
        device_->stall(15ms);
        ASSERT_TRUE(device_->settle());
        during.push_back(position());
        ASSERT_LE(during.back(), heard + kMaxLead);
    }
    EXPECT_EQ(player_->position_at(device_->now() + 1s), during.back()) << "does not run on by itself";
    EXPECT_THAT(std::vector(during.begin() + 2, during.end()), ::testing::Each(during.back()));

    // A second of play, after which position and audio heard must agree within 1e6 ns, that is 1
    // ms.
    ASSERT_NO_FATAL_FAILURE(play_steps(100));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6)
        << "back in step within a second";
}

TEST_F(PlayerOnFakeDevice, KeepsCountingAcrossAnUnderrun) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(kRate, kChannels, 2 * kRate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    // After 10 steps 100 ms are heard and 50 ms are queued; the underrun plays those, giving the
    // 150 ms checked below.
    device_->underrun();
    ASSERT_TRUE(device_->settle());
    EXPECT_GE(device_->recoveries(), 1);
    const auto heard = device_->heard();
    EXPECT_EQ(heard, 150ms);
    EXPECT_GE(position(), 100ms);
    EXPECT_LE(position(), heard + kMaxLead);

    ASSERT_NO_FATAL_FAILURE(play_steps(100));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6);
}

// Counts rising zero crossings, each placed between two samples by linear interpolation, and
// divides the cycles between the first and last by their distance: one crossing every 48 samples
// at 48000 gives 1000 Hz. Fewer than two crossings give 0.
double frequency_of(const std::vector<float>& mono, unsigned rate) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0)
            crossings.push_back(static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]));
    }
    if (crossings.size() < 2) return 0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// Root mean square times √2: a sine of amplitude 0.5 has an RMS near 0.354, which gives back 0.5.
double amplitude_of(const std::vector<float>& mono) {
    double squares = 0;
    for (float s : mono) squares += static_cast<double>(s) * s;
    return std::sqrt(2 * squares / static_cast<double>(mono.size()));
}

TEST_F(PlayerOnFakeDevice, PlaysAMonoCdRateTrackOnAStereoDeviceAtItsPitch) {
    // 44100 × 3 / 10 = 13230 mono frames, that is 300 ms at the CD rate.
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(44100, 1, 44100 * 3 / 10, 1000, 0.5)));
    ASSERT_EQ(player_->length(), 300ms);
    ASSERT_NO_FATAL_FAILURE(play_steps(40));
    EXPECT_EQ(position(), 300ms);

    const auto played = device_->played();
    // Forty steps of 480 frames are 19200 stereo frames, the track followed by silence.
    ASSERT_EQ(played.size(), 40u * 480 * kChannels);
    std::vector<float> left, right;
    for (std::size_t i = 0; i < played.size(); i += 2) {
        left.push_back(played[i]);
        right.push_back(played[i + 1]);
    }
    EXPECT_EQ(left, right);
    // The track's 300 ms take 14400 frames at the device's rate, then silence.
    const auto last_sound = std::find_if(left.rbegin(), left.rend(), [](float s) { return std::abs(s) > 1e-3f; });
    const auto sounding = static_cast<std::size_t>(left.rend() - last_sound);
    // 0.3 × 48000 = 14400 frames, give or take 48 frames, that is 1 ms.
    EXPECT_NEAR(static_cast<double>(sounding), 14400, 48);
    // Away from the edges, where the codec fades in and out.
    const std::vector<float> middle(left.begin() + 2400, left.begin() + 12000);
    EXPECT_NEAR(frequency_of(middle, kRate), 1000, 1);
    EXPECT_NEAR(amplitude_of(middle), 0.5, 0.01);
}

struct BadStream {
    std::string name;
    std::vector<std::byte> bytes;
    std::string reason;
};

// Lets gtest print a failing parameter by its name alone.
void PrintTo(const BadStream& stream, std::ostream* out) { *out << stream.name; }

std::vector<std::byte> bytes_of(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

// silent holds no frames, only header pages, so the first byte where it differs from good marks
// where good's audio begins. Everything from 64 bytes past that point is overwritten.
std::vector<BadStream> bad_streams() {
    const auto good = encode_sine(kRate, kChannels, kRate / 10, 440, 0.5);
    const auto silent = encode_sine(kRate, kChannels, 0, 440, 0.5);
    // Both start with the same header pages; past them, garble the audio.
    const auto differ = std::mismatch(good.begin(), good.end(), silent.begin(), silent.end()).first;
    const auto headers = static_cast<std::size_t>(differ - good.begin());
    std::vector<std::byte> garbled = good;
    for (std::size_t i = headers + 64; i < garbled.size(); ++i) garbled[i] = std::byte{0x55};
    // Each reason only has to appear in the error text. Streams whose headers fail and streams
    // with headers but no decodable audio each get their own reason.
    return {
        {"empty", {}, "not an Ogg Vorbis stream"},
        {"text", bytes_of("this is not music at all, just words in a buffer"), "not an Ogg Vorbis stream"},
        {"other_codec_in_ogg",
         bytes_of(std::string("OggS\0\2", 6) + std::string(20, '\0') + std::string("\1\x08OpusHead", 11)),
         "not an Ogg Vorbis stream"},
        {"cut_inside_the_headers", std::vector(good.begin(), good.begin() + 100), "not an Ogg Vorbis stream"},
        {"headers_without_audio", silent, "the stream holds no audio"},
        {"garbled_audio", garbled, "the stream holds no audio"},
    };
}

class RejectedStreams : public ::testing::TestWithParam<BadStream> {};

TEST_P(RejectedStreams, GiveAnErrorFromPlay) {
    const auto device = std::make_shared<FakeDeviceState>();
    AudioOutput output = open_fake_output(device);
    const BadStream& bad = GetParam();
    const auto player = MusicPlayer::play(output, bad.bytes);
    ASSERT_FALSE(player.has_value());
    EXPECT_EQ(player.error().kind(), AudioError::Kind::CannotPlay);
    EXPECT_THAT(player.error().text(), ::testing::StartsWith("cannot play music: "));
    EXPECT_THAT(player.error().text(), ::testing::HasSubstr(bad.reason));
}

// Names come from each stream's name, which is why those names use underscores.
INSTANTIATE_TEST_SUITE_P(Streams, RejectedStreams, ::testing::ValuesIn(bad_streams()),
                         [](const auto& p) { return p.param.name; });

const std::string kNotice = std::string(audio_output_closing_notice) + "\n";

TEST(AudioOutputRelease, SilencesThePlayerThenClosesTheDeviceWithOneNotice) {
    const auto device = std::make_shared<FakeDeviceState>();
    const auto track = encode_sine(kRate, kChannels, kRate, 440, 0.5);
    testing::internal::CaptureStderr();
    {
        AudioOutput first = open_fake_output(device);
        // The moved-from output has nothing to close, so only the live one prints the notice,
        // exactly once.
        AudioOutput output = std::move(first); // only the live one announces its end
        {
            auto player = MusicPlayer::play(output, track);
            ASSERT_TRUE(player.has_value());
            ASSERT_TRUE(device->settle());
            device->play(10ms);
            ASSERT_TRUE(device->settle());
        }
        // What the device held still plays; after that, silence.
        device->play(50ms);
        ASSERT_TRUE(device->settle());
        device->play(50ms);
        ASSERT_TRUE(device->settle());
        const auto played = device->played();
        EXPECT_THAT(std::vector(played.end() - 4800, played.end()), ::testing::Each(0.0f));
        // The output is still alive until the end of this scope.
        EXPECT_FALSE(device->closed());
    }
    EXPECT_TRUE(device->closed());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNotice);
}

TEST(AudioOutputRelease, StaysQuietAfterAFatalStop) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                AudioOutput output = open_fake_output(std::make_shared<FakeDeviceState>());
                try {
                    // The stop arrives as a FatalStop, caught here. The output is then destroyed
                    // and the child exits with 0; its error stream must carry the stop's message
                    // but not the closing notice.
                    orvel::fatal("stopping: the test says so");
                } catch (const orvel::FatalStop&) {
                }
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("stopping: the test says so"),
                         ::testing::Not(::testing::HasSubstr(std::string(audio_output_closing_notice)))));
}

} // namespace
} // namespace orvel::audio
