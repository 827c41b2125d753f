#pragma once

#include "audio/mixer_source.hpp"
#include "audio/playback_clock.hpp"
#include "audio/vorbis_decoder.hpp"

#include <chrono>
#include <mutex>

namespace orvel::audio {

// The track as a mixer source: decoded on the output thread as the mixer
// pulls, with the position that the heard reports drive. The main thread
// only reads the position, under the lock.
class MusicSource final : public MixerSource {
public:
    MusicSource(VorbisDecoder decoder, PlaybackClock::Settings clock);

    [[nodiscard]] SourceFormat format() const noexcept override { return format_; }
    std::size_t read(std::span<float> out) override;
    void heard(std::chrono::nanoseconds heard, bool complete, std::chrono::steady_clock::time_point at) override;

    [[nodiscard]] std::chrono::nanoseconds position(std::chrono::steady_clock::time_point now);
    [[nodiscard]] std::chrono::nanoseconds length() const noexcept { return length_; }

private:
    SourceFormat format_;
    std::chrono::nanoseconds length_;
    VorbisDecoder decoder_; // output thread only, once attached
    std::mutex mutex_;
    PlaybackClock clock_; // guarded by mutex_
};

// How long `frames` last at `rate`.
[[nodiscard]] std::chrono::nanoseconds frames_to_time(std::int64_t frames, unsigned rate) noexcept;

} // namespace orvel::audio
