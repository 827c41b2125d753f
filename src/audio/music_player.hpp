#pragma once

#include "audio/error.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>

namespace orvel::audio {

class AudioOutput;
class Mixer;
class MusicSource;
class OutputStatus;

// Plays one Ogg Vorbis track once, at full volume, on an output's mixer, from
// the moment `play` returns. Decoding happens on the output's thread.
class MusicPlayer {
public:
    // The bytes must outlive the player. Fails when they are not an Ogg
    // Vorbis stream or its first audio packet does not decode.
    [[nodiscard]] static std::expected<MusicPlayer, AudioError> play(AudioOutput& output,
                                                                     std::span<const std::byte> ogg);

    MusicPlayer(MusicPlayer&&) noexcept;
    MusicPlayer& operator=(MusicPlayer&&) noexcept;
    // Stops the sound: the output no longer plays or touches the track.
    ~MusicPlayer();

    // How much of the track has been heard: zero at the start, never going
    // backwards, at most the length. Takes the player's lock for the copy.
    [[nodiscard]] std::chrono::nanoseconds position() const;
    // The same at a given instant of the monotonic clock.
    [[nodiscard]] std::chrono::nanoseconds position_at(std::chrono::steady_clock::time_point now) const;

    [[nodiscard]] std::chrono::nanoseconds length() const noexcept;

    // Set once the output it plays on was lost (see AudioOutput::lost): the
    // position then stands still for good. Cheap enough to ask every frame.
    [[nodiscard]] std::optional<AudioError> output_lost() const;

private:
    MusicPlayer(std::shared_ptr<Mixer> mixer, std::shared_ptr<MusicSource> source,
                std::shared_ptr<const OutputStatus> status) noexcept;
    void stop() noexcept;

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<MusicSource> source_;
    std::shared_ptr<const OutputStatus> status_;
};

} // namespace orvel::audio
