// The player and the output together, on a device the test drives: the test
// decides when time passes and how much audio the device plays, and reads the
// position at the device's own time, so every figure is exact.
#include "audio/audio.hpp"
#include "audio/output_status.hpp"
#include "audio/pcm_device.hpp"
#include "audio/pcm_device_alsa.hpp"
#include "audio/playback_clock.hpp"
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
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvel::audio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr unsigned device_rate = 48000;
constexpr unsigned device_channels = 2;
constexpr std::size_t period_frames = 480;    // 10 ms
constexpr std::size_t capacity_frames = 2400; // 50 ms
// The player lets its position run two periods past the device's last word.
constexpr nanoseconds max_lead = 20ms;

// A sine encoded as Ogg Vorbis in memory.
std::vector<std::byte> encode_sine(unsigned rate, unsigned channels, std::size_t frames, double frequency,
                                   double amplitude) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), 0.8F), 0);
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
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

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
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min<std::size_t>(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(done + i) / rate;
            for (unsigned c = 0; c < channels; ++c)
                buffer[c][i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * t));
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
        done += count;
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

enum class FakeCall { wait, write, timing };

// What the test and the device share. Time only passes when the test says so.
class FakeDeviceState {
public:
    // Test side ---------------------------------------------------------------

    // `duration` passes and the device plays as much audio.
    void play(nanoseconds duration) {
        const std::scoped_lock lock(mutex_);
        now_ += duration;
        consume(static_cast<std::size_t>(duration.count() * device_rate / 1'000'000'000));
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
        now_ += nanoseconds{static_cast<std::int64_t>(queued_.size() / device_channels) * 1'000'000'000 / device_rate};
        consume(queued_.size() / device_channels);
        fail_next_write_ = true;
        changed();
    }

    // The device's next wait fails, as a connection to a sound server that
    // stalled can; recovery then starts it afresh, dropping what it held.
    void drop_connection() {
        const std::scoped_lock lock(mutex_);
        fail_next_wait_ = true;
        changed();
    }

    // The next `reports` reports fail, as the sound server's plugin does until
    // a new stream has its first timing update.
    void lose_timing_for(int reports) {
        const std::scoped_lock lock(mutex_);
        timing_failures_left_ = reports;
        changed();
    }

    // Until the device first plays, it reports no delay and that it has not
    // started, as the sound server's plugin does while a stream fills.
    void report_no_delay_before_playing() {
        const std::scoped_lock lock(mutex_);
        no_delay_before_playing_ = true;
        changed();
    }

    // From now on every call of `where` fails with `code`, as the calls on a
    // device whose sound server went away do; recovery fails too.
    void break_at(FakeCall where, int code) {
        const std::scoped_lock lock(mutex_);
        broken_ = where;
        broken_code_ = code;
        changed();
    }

    // Waits until the output has filled the device and reported since the
    // last change.
    [[nodiscard]] bool settle() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return idle_generation_ == generation_; });
    }

    Clock::time_point now() {
        const std::scoped_lock lock(mutex_);
        return now_;
    }
    nanoseconds heard() {
        const std::scoped_lock lock(mutex_);
        return nanoseconds{static_cast<std::int64_t>(played_.size() / device_channels) * 1'000'000'000 / device_rate};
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
        if (broken_ == FakeCall::wait) return std::unexpected(PcmFailure{broken_code_});
        if (fail_next_wait_) {
            fail_next_wait_ = false;
            restart_on_recovery_ = true;
            return std::unexpected(PcmFailure{-EIO});
        }
        if (queued_.size() == capacity_frames * device_channels && reported_generation_ == generation_) {
            idle_generation_ = generation_;
            changed_.notify_all();
        }
        changed_.wait_for(lock, timeout, [&] { return queued_.size() < capacity_frames * device_channels; });
        return capacity_frames - queued_.size() / device_channels;
    }

    std::expected<std::size_t, PcmFailure> write(std::span<const float> samples) {
        const std::scoped_lock lock(mutex_);
        if (broken_ == FakeCall::write) return std::unexpected(PcmFailure{broken_code_});
        if (fail_next_write_) {
            fail_next_write_ = false;
            return std::unexpected(PcmFailure{-EPIPE});
        }
        const std::size_t frames =
            std::min(samples.size() / device_channels, capacity_frames - queued_.size() / device_channels);
        const auto end = samples.begin() + static_cast<std::ptrdiff_t>(frames * device_channels);
        queued_.insert(queued_.end(), samples.begin(), end);
        return frames;
    }

    std::expected<PcmTiming, PcmFailure> timing() {
        const std::scoped_lock lock(mutex_);
        if (broken_ == FakeCall::timing) return std::unexpected(PcmFailure{broken_code_});
        if (timing_failures_left_ > 0) {
            --timing_failures_left_;
            return std::unexpected(PcmFailure{-EIO});
        }
        reported_generation_ = generation_;
        if (no_delay_before_playing_ && played_.empty()) return PcmTiming{0, now_, false};
        return PcmTiming{static_cast<std::int64_t>(queued_.size() / device_channels), now_};
    }

    PcmRecovery recover(PcmFailure failure) {
        const std::scoped_lock lock(mutex_);
        ++recoveries_;
        if (restart_on_recovery_) {
            restart_on_recovery_ = false;
            queued_.clear();
            return PcmRecovery::Restarted;
        }
        return failure.code == -EPIPE ? PcmRecovery::Resumed : PcmRecovery::Failed;
    }

    void close() {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
    }

private:
    void consume(std::size_t frames) {
        const auto count = static_cast<std::ptrdiff_t>(std::min(frames * device_channels, queued_.size()));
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
    bool fail_next_wait_ = false;
    int timing_failures_left_ = 0;
    bool no_delay_before_playing_ = false;
    bool restart_on_recovery_ = false;
    std::optional<FakeCall> broken_;
    int broken_code_ = 0;
    int recoveries_ = 0;
    bool closed_ = false;
    std::uint64_t generation_ = 1;
    std::uint64_t reported_generation_ = 0;
    std::uint64_t idle_generation_ = 0;
};

class FakePcmDevice final : public PcmDevice {
public:
    explicit FakePcmDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}
    ~FakePcmDevice() override { state_->close(); }
    FakePcmDevice(const FakePcmDevice&) = delete;
    FakePcmDevice& operator=(const FakePcmDevice&) = delete;

    [[nodiscard]] PcmFormat format() const noexcept override {
        return {device_rate, device_channels, period_frames, capacity_frames};
    }
    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        return state_->wait_writable(timeout);
    }
    std::expected<std::size_t, PcmFailure> write(std::span<const float> samples) override {
        return state_->write(samples);
    }
    std::expected<PcmTiming, PcmFailure> timing() override { return state_->timing(); }
    PcmRecovery recover(PcmFailure failure) override { return state_->recover(failure); }
    void drop() noexcept override {}
    // In the real device's words, so a loss reaches the player as it would.
    [[nodiscard]] std::string_view describe(PcmFailure failure) const noexcept override {
        return describe_alsa_failure(failure);
    }

private:
    std::shared_ptr<FakeDeviceState> state_;
};

AudioOutput open_fake_output(const std::shared_ptr<FakeDeviceState>& state) {
    auto output = AudioOutput::open_with(std::make_unique<FakePcmDevice>(state));
    EXPECT_TRUE(output.has_value());
    return std::move(*output);
}

class PlayerOnFakeDevice : public ::testing::Test {
protected:
    void start(const std::vector<std::byte>& track) {
        track_ = track;
        auto played = MusicPlayer::play(output_, track_);
        ASSERT_TRUE(played.has_value()) << played.error().text();
        player_.emplace(std::move(*played));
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
    nanoseconds position() { return player_->position_at(device_->now()); }

    std::shared_ptr<FakeDeviceState> device_ = std::make_shared<FakeDeviceState>();
    AudioOutput output_ = open_fake_output(device_);
    std::vector<std::byte> track_;
    std::optional<MusicPlayer> player_;
    nanoseconds last_{0};
};

TEST_F(PlayerOnFakeDevice, PositionIsTheAudioHeardAndStopsAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, device_rate / 2, 440, 0.5)));
    ASSERT_EQ(player_->length(), 500ms);
    EXPECT_EQ(position(), 0ns) << "the device is full but has played nothing";

    for (int step = 1; step <= 70; ++step) {
        ASSERT_NO_FATAL_FAILURE(play_steps(1));
        // Written: everything played plus a full device; heard: only the played.
        const auto heard = std::min(device_->heard(), nanoseconds{500ms});
        ASSERT_EQ(heard, std::min(nanoseconds{step * 10ms}, nanoseconds{500ms}));
        // The clock starts once the device's reports have agreed for a while.
        if (position() == 0ns) {
            ASSERT_LE(heard, 10ms + PlaybackClock::start_window) << "not started after " << step * 10 << " ms";
            continue;
        }
        ASSERT_EQ(position(), heard) << "after " << step * 10 << " ms";
        const auto ahead = player_->position_at(device_->now() + 5ms);
        ASSERT_GE(ahead, heard);
        ASSERT_LE(ahead, std::min(heard + 5ms, nanoseconds{500ms}));
    }
    EXPECT_EQ(player_->position_at(device_->now() + 10s), 500ms) << "never past the end";
}

// Everything written while the device fills would count as heard if its
// delay of zero were taken at its word.
TEST_F(PlayerOnFakeDevice, HearsNothingWhileTheDeviceHasNotStarted) {
    device_->report_no_delay_before_playing();
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    EXPECT_EQ(position(), 0ns);
    EXPECT_EQ(player_->position_at(device_->now() + 1s), 0ns);
    ASSERT_NO_FATAL_FAILURE(play_steps(20));
    EXPECT_EQ(position(), device_->heard());
}

TEST_F(PlayerOnFakeDevice, StandsStillWhileTheDeviceStallsAndMovesWhenItResumes) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    const auto heard = device_->heard();
    std::vector<nanoseconds> during;
    for (int i = 0; i < 8; ++i) {
        device_->stall(15ms);
        ASSERT_TRUE(device_->settle());
        during.push_back(position());
        ASSERT_LE(during.back(), heard + max_lead);
    }
    EXPECT_EQ(player_->position_at(device_->now() + 1s), during.back()) << "does not run on by itself";
    EXPECT_THAT(std::vector(during.begin() + 2, during.end()), ::testing::Each(during.back()));

    ASSERT_NO_FATAL_FAILURE(play_steps(100));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6)
        << "back in step within a second";
}

TEST_F(PlayerOnFakeDevice, KeepsCountingAcrossAnUnderrun) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    EXPECT_EQ(output_.underruns(), 0U);
    device_->underrun();
    ASSERT_TRUE(device_->settle());
    EXPECT_GE(device_->recoveries(), 1);
    EXPECT_EQ(output_.underruns(), 1U) << "the drop-out is counted";
    const auto heard = device_->heard();
    EXPECT_EQ(heard, 150ms);
    EXPECT_GE(position(), 100ms);
    EXPECT_LE(position(), heard + max_lead);

    ASSERT_NO_FATAL_FAILURE(play_steps(100));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6);
}

TEST_F(PlayerOnFakeDevice, CountsOnFromWhatWasHeardWhenTheDeviceRestarts) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    device_->drop_connection();
    ASSERT_TRUE(device_->settle());
    EXPECT_EQ(device_->recoveries(), 1);
    EXPECT_FALSE(player_->output_lost().has_value());
    EXPECT_EQ(output_.underruns(), 0U);

    // The audio the device dropped was never heard: the position must not
    // run ahead of the sound by it.
    ASSERT_NO_FATAL_FAILURE(play_steps(100));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6);
}

TEST_F(PlayerOnFakeDevice, WaitsOutADeviceThatCannotTellItsDelayForAMoment) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    device_->lose_timing_for(3);
    ASSERT_NO_FATAL_FAILURE(play_steps(20));
    EXPECT_FALSE(player_->output_lost().has_value());
    EXPECT_EQ(device_->recoveries(), 0);
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6);
}

// Each underrun is recovered from, and the device plays again in between:
// however many there are, the output is not lost.
TEST_F(PlayerOnFakeDevice, UnderrunsWithSoundBetweenThemAreNoLoss) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    const unsigned underruns = 3 * max_failures_without_progress;
    for (unsigned i = 0; i < underruns; ++i) {
        device_->underrun();
        ASSERT_TRUE(device_->settle()) << "after underrun " << i + 1;
    }
    EXPECT_FALSE(output_.lost().has_value()) << output_.lost()->text();
    EXPECT_EQ(output_.underruns(), underruns);
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    EXPECT_NEAR(static_cast<double>(position().count()), static_cast<double>(device_->heard().count()), 1e6);
}

const std::string no_progress_message =
    "audio output lost: the device keeps running dry without playing anything (its sound server may be gone)";

struct DeviceLoss {
    std::string name;
    FakeCall where;
    int code;
    std::string message;
    int recoveries; // attempts to bring the device back before giving up
    std::uint64_t underruns;
};

void PrintTo(const DeviceLoss& loss, std::ostream* out) { *out << loss.name; }

class LosingTheDevice : public PlayerOnFakeDevice, public ::testing::WithParamInterface<DeviceLoss> {};

// Whichever call fails for good, the thread stops after one attempt to bring
// the device back, and the player hears why, in the device's words. A device
// that seems to come back from each underrun but runs dry again before
// anything was heard (a sound server's plugin whose server is gone) is lost
// too, after a few attempts, each counted as the underrun it claimed to be.
TEST_P(LosingTheDevice, StopsTheOutputAndTellsThePlayerWhy) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(device_rate, device_channels, 2 * device_rate, 440, 0.5)));
    ASSERT_NO_FATAL_FAILURE(play_steps(10));
    EXPECT_FALSE(player_->output_lost().has_value());
    EXPECT_FALSE(output_.lost().has_value());

    device_->break_at(GetParam().where, GetParam().code);
    device_->play(10ms); // room in the device, so the output writes again
    const auto deadline = Clock::now() + 10s;
    while (!player_->output_lost() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    const auto lost = player_->output_lost();
    ASSERT_TRUE(lost.has_value()) << "the loss never reached the player";
    EXPECT_EQ(lost->kind(), AudioError::Kind::OutputLost);
    EXPECT_EQ(lost->text(), GetParam().message);
    ASSERT_TRUE(output_.lost().has_value());
    EXPECT_EQ(output_.lost()->text(), GetParam().message);
    EXPECT_EQ(output_.underruns(), GetParam().underruns);
    // Closing the output joins its thread: every attempt the thread made is
    // counted once the output is gone.
    { const AudioOutput closed = std::move(output_); }
    EXPECT_EQ(device_->recoveries(), GetParam().recoveries);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LosingTheDevice,
    ::testing::Values(DeviceLoss{"wait", FakeCall::wait, -EIO, "audio output lost: Input/output error", 1, 0},
                      DeviceLoss{"write", FakeCall::write, -ENODEV, "audio output lost: No such device", 1, 0},
                      DeviceLoss{"timing", FakeCall::timing, -EBADFD, "audio output lost: File descriptor in bad state",
                                 1, 0},
                      DeviceLoss{"wait_runs_dry_forever", FakeCall::wait, -EPIPE, no_progress_message,
                                 max_failures_without_progress - 1, max_failures_without_progress - 1},
                      DeviceLoss{"write_runs_dry_forever", FakeCall::write, -EPIPE, no_progress_message,
                                 max_failures_without_progress - 1, max_failures_without_progress - 1},
                      DeviceLoss{"timing_runs_dry_forever", FakeCall::timing, -EPIPE, no_progress_message,
                                 max_failures_without_progress - 1, max_failures_without_progress - 1}),
    [](const auto& p) { return p.param.name; });

// The reason is read on the main thread, after the output thread that gave it
// has ended and taken its thread-local storage with it: only static text
// survives that (a sanitized build sees anything else as a use after free).
TEST(AudioOutputLoss, TheReasonOutlivesTheOutputThread) {
    const struct {
        const char* name;
        int code;
        std::string message;
    } cases[] = {
        {"a code errno does not know", -4242, "audio output lost: unknown device error"},
        {"one of ALSA's own codes", -500000, "audio output lost: Sound protocol is not compatible"},
        {"an errno", -ENODEV, "audio output lost: No such device"},
    };
    const auto track = encode_sine(device_rate, device_channels, device_rate, 440, 0.5);
    for (const auto& c : cases) {
        const auto device = std::make_shared<FakeDeviceState>();
        std::optional<AudioOutput> output = open_fake_output(device);
        std::optional<MusicPlayer> player;
        {
            auto played = MusicPlayer::play(*output, track);
            ASSERT_TRUE(played.has_value()) << c.name;
            player.emplace(std::move(*played));
        }
        ASSERT_TRUE(device->settle()) << c.name;
        device->break_at(FakeCall::write, c.code);
        device->play(10ms); // room in the device, so the output writes again
        const auto deadline = Clock::now() + 10s;
        while (!output->lost() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        const std::shared_ptr<const OutputStatus> status = output->status();
        player.reset();
        output.reset(); // joins the output thread
        const auto lost = status->lost();
        ASSERT_TRUE(lost.has_value()) << c.name;
        EXPECT_EQ(lost->text(), c.message) << c.name;
    }
}

double frequency_of(const std::vector<float>& mono, unsigned rate) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0)
            crossings.push_back(static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]));
    }
    if (crossings.size() < 2) return 0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

double amplitude_of(const std::vector<float>& mono) {
    double squares = 0;
    for (float s : mono) squares += static_cast<double>(s) * s;
    return std::sqrt(2 * squares / static_cast<double>(mono.size()));
}

TEST_F(PlayerOnFakeDevice, PlaysAMonoCdRateTrackOnAStereoDeviceAtItsPitch) {
    ASSERT_NO_FATAL_FAILURE(start(encode_sine(44100, 1, 44100 * 3 / 10, 1000, 0.5)));
    ASSERT_EQ(player_->length(), 300ms);
    ASSERT_NO_FATAL_FAILURE(play_steps(40));
    EXPECT_EQ(position(), 300ms);

    const auto played = device_->played();
    ASSERT_EQ(played.size(), 40u * 480 * device_channels);
    std::vector<float> left, right;
    for (std::size_t i = 0; i < played.size(); i += 2) {
        left.push_back(played[i]);
        right.push_back(played[i + 1]);
    }
    EXPECT_EQ(left, right);
    // The track's 300 ms take 14400 frames at the device's rate, then silence.
    const auto last_sound = std::find_if(left.rbegin(), left.rend(), [](float s) { return std::abs(s) > 1e-3F; });
    const auto sounding = static_cast<std::size_t>(left.rend() - last_sound);
    EXPECT_NEAR(static_cast<double>(sounding), 14400, 48);
    // Away from the edges, where the codec fades in and out.
    const std::vector<float> middle(left.begin() + 2400, left.begin() + 12000);
    EXPECT_NEAR(frequency_of(middle, device_rate), 1000, 1);
    EXPECT_NEAR(amplitude_of(middle), 0.5, 0.01);
}

// The stream with its last page claiming to end at the stream's start, so its
// length cannot be read; the audio itself still decodes.
std::vector<std::byte> without_length(std::vector<std::byte> ogg) {
    const std::string_view text(reinterpret_cast<const char*>(ogg.data()), ogg.size());
    const std::size_t last = text.rfind("OggS");
    EXPECT_NE(last, std::string_view::npos);
    auto* header = reinterpret_cast<unsigned char*>(ogg.data() + last);
    std::fill_n(header + 6, 8, 0); // granule position
    ogg_page page{};
    page.header = header;
    page.header_len = 27 + header[26];
    page.body = header + page.header_len;
    page.body_len = std::accumulate(header + 27, header + page.header_len, long{0});
    ogg_page_checksum_set(&page);
    return ogg;
}

struct BadStream {
    std::string name;
    std::vector<std::byte> bytes;
    std::string reason;
};

void PrintTo(const BadStream& stream, std::ostream* out) { *out << stream.name; }

std::vector<std::byte> bytes_of(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

std::vector<BadStream> bad_streams() {
    const auto good = encode_sine(device_rate, device_channels, device_rate / 10, 440, 0.5);
    const auto silent = encode_sine(device_rate, device_channels, 0, 440, 0.5);
    // Both start with the same header pages; past them, garble the audio.
    const auto differ = std::mismatch(good.begin(), good.end(), silent.begin(), silent.end()).first;
    const auto headers = static_cast<std::size_t>(differ - good.begin());
    std::vector<std::byte> garbled = good;
    for (std::size_t i = headers + 64; i < garbled.size(); ++i) garbled[i] = std::byte{0x55};
    return {
        {"empty", {}, "not an Ogg Vorbis stream"},
        {"text", bytes_of("this is not music at all, just words in a buffer"), "not an Ogg Vorbis stream"},
        {"other_codec_in_ogg",
         bytes_of(std::string("OggS\0\2", 6) + std::string(20, '\0') + std::string("\1\x08OpusHead", 11)),
         "not an Ogg Vorbis stream"},
        {"cut_inside_the_headers", std::vector(good.begin(), good.begin() + 100), "not an Ogg Vorbis stream"},
        {"headers_without_audio", silent, "the stream holds no audio"},
        {"garbled_audio", garbled, "the stream holds no audio"},
        {"length_unreadable", without_length(good), "the stream's length cannot be read"},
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

INSTANTIATE_TEST_SUITE_P(Streams, RejectedStreams, ::testing::ValuesIn(bad_streams()),
                         [](const auto& p) { return p.param.name; });

const std::string closing_notice = std::string(audio_output_closing_notice) + "\n";

TEST(AudioOutputRelease, SilencesThePlayerThenClosesTheDeviceWithOneNotice) {
    const auto device = std::make_shared<FakeDeviceState>();
    const auto track = encode_sine(device_rate, device_channels, device_rate, 440, 0.5);
    testing::internal::CaptureStderr();
    {
        AudioOutput first = open_fake_output(device);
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
        EXPECT_THAT(std::vector(played.end() - 4800, played.end()), ::testing::Each(0.0F));
        EXPECT_FALSE(device->closed());
    }
    EXPECT_TRUE(device->closed());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), closing_notice);
}

TEST(AudioOutputRelease, StaysQuietAfterAFatalStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                AudioOutput output = open_fake_output(std::make_shared<FakeDeviceState>());
                try {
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
