#pragma once

#include "audio/error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

namespace orvel::audio {

// Decodes an Ogg Vorbis stream held in memory, from its first byte, into
// interleaved float frames. Opening also reads the stream's length and decodes
// the first audio packet, so a stream that cannot be played fails here rather
// than later on another thread.
// The bytes must outlive the decoder.
class VorbisDecoder {
public:
    [[nodiscard]] static std::expected<VorbisDecoder, AudioError> open(std::span<const std::byte> ogg);

    VorbisDecoder(VorbisDecoder&&) noexcept;
    VorbisDecoder& operator=(VorbisDecoder&&) noexcept;
    ~VorbisDecoder();

    [[nodiscard]] unsigned rate() const noexcept { return rate_; }
    [[nodiscard]] unsigned channels() const noexcept { return channels_; }
    // Frames in the whole stream, as its last page declares; never zero.
    [[nodiscard]] std::int64_t length_frames() const noexcept { return length_frames_; }

    // Fills `out` with whole frames and returns how many; fewer than fit only
    // at the end of the stream, or where a damaged stream cannot go on.
    std::size_t read(std::span<float> out) noexcept;

    // True once `read` has delivered the whole stream, up to its proper end.
    [[nodiscard]] bool finished() const noexcept;

private:
    struct State;
    explicit VorbisDecoder(std::unique_ptr<State> state) noexcept;

    std::unique_ptr<State> state_;
    unsigned rate_ = 0;
    unsigned channels_ = 0;
    std::int64_t length_frames_ = 0;
};

// The decoder library's error code as words, e.g. "not an Ogg Vorbis stream".
[[nodiscard]] std::string_view vorbis_error_name(int code) noexcept;

} // namespace orvel::audio
