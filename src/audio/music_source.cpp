#include "audio/music_source.hpp"

#include <algorithm>

namespace orvel::audio {

std::chrono::nanoseconds frames_to_time(std::int64_t frames, unsigned rate) noexcept {
    return std::chrono::nanoseconds{frames * 1'000'000'000 / rate};
}

MusicSource::MusicSource(VorbisDecoder decoder, PlaybackClock::Settings clock)
    : format_{decoder.rate(), decoder.channels()}, length_(clock.length), decoder_(std::move(decoder)), clock_(clock) {}

std::size_t MusicSource::read(std::span<float> out) { return decoder_.read(out); }

void MusicSource::heard(std::chrono::nanoseconds heard, bool complete, std::chrono::steady_clock::time_point at) {
    // Converted from output frames the time can miss the length by a frame;
    // once the whole track has been heard the position is the length exactly.
    // A stream cut short by damage stops where its audio stopped.
    const auto time = complete && decoder_.finished() ? length_ : std::min(heard, length_);
    const std::scoped_lock lock(mutex_);
    clock_.report(time, at);
}

std::chrono::nanoseconds MusicSource::position(std::chrono::steady_clock::time_point now) {
    const std::scoped_lock lock(mutex_);
    return clock_.position(now);
}

} // namespace orvel::audio
