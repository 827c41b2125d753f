/*
 * Plays a track by opening a VorbisDecoder on the bytes and wrapping it in a MusicSource. The
 * source's clock settings come from the output's period and the track length. The source is then
 * attached to the output's mixer, and the player keeps shared hold of the mixer, the source and
 * the output status. `stop` detaches the source and then releases all three; both the destructor
 * and move assignment call it. Position and length are read from the source, and output loss from
 * the status.
 */
#include "audio/music_player.hpp"

#include "audio/mixer.hpp"
#include "audio/music_source.hpp"
#include "audio/output.hpp"
#include "audio/output_status.hpp"
#include "audio/vorbis_decoder.hpp"

#include <algorithm>

namespace orvel::audio {

namespace {

// Reports arrive about once per device period, a little late at times: the
// position may run two periods past the last one before it stops to wait.
PlaybackClock::Settings clock_settings(const PcmFormat& format, std::chrono::nanoseconds length) {
    // For example, a 480-frame period at 48000 Hz is 10 ms, giving 20 ms. A 64-frame period comes
    // to about 2.7 ms, which the floor raises to 10 ms.
    const auto period = frames_to_time(static_cast<std::int64_t>(format.period_frames), format.rate);
    return {length, std::max(2 * period, std::chrono::nanoseconds{std::chrono::milliseconds{10}})};
}

} // namespace

std::expected<MusicPlayer, AudioError> MusicPlayer::play(AudioOutput& output, std::span<const std::byte> ogg) {
    auto decoder = VorbisDecoder::open(ogg);
    if (!decoder) return std::unexpected(std::move(decoder.error()));
    const auto length = frames_to_time(decoder->length_frames(), decoder->rate());
    auto source = std::make_shared<MusicSource>(std::move(*decoder), clock_settings(output.format(), length));
    auto mixer = output.mixer();
    mixer->attach(source);
    return MusicPlayer(std::move(mixer), std::move(source), output.status());
}

MusicPlayer::MusicPlayer(std::shared_ptr<Mixer> mixer, std::shared_ptr<MusicSource> source,
                         std::shared_ptr<const OutputStatus> status) noexcept
    : mixer_(std::move(mixer)), source_(std::move(source)), status_(std::move(status)) {}

MusicPlayer::MusicPlayer(MusicPlayer&&) noexcept = default;

MusicPlayer& MusicPlayer::operator=(MusicPlayer&& other) noexcept {
    if (this != &other) {
        // The track this player held is detached before another one is taken over.
        stop();
        mixer_ = std::move(other.mixer_);
        source_ = std::move(other.source_);
        status_ = std::move(other.status_);
    }
    return *this;
}

MusicPlayer::~MusicPlayer() { stop(); }

void MusicPlayer::stop() noexcept {
    // A moved-from player holds null pointers, so nothing is detached.
    if (mixer_ && source_) mixer_->detach(*source_);
    mixer_.reset();
    source_.reset();
    status_.reset();
}

std::chrono::nanoseconds MusicPlayer::position() const { return position_at(std::chrono::steady_clock::now()); }

std::chrono::nanoseconds MusicPlayer::position_at(std::chrono::steady_clock::time_point now) const {
    return source_->position(now);
}

std::chrono::nanoseconds MusicPlayer::length() const noexcept { return source_->length(); }

std::optional<AudioError> MusicPlayer::output_lost() const { return status_->lost(); }

} // namespace orvel::audio
