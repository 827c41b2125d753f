#pragma once

#include "audio/mixer_source.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvel::audio {

// Pulls a source's audio and delivers it at another rate and channel count.
// Channels: a mono source goes to the first two channels, a mono output gets
// the average of all channels, otherwise channels pair up by index (extra
// output channels stay silent, extra source channels are left out). Rates:
// cubic (Catmull-Rom) interpolation between source frames, stepping by an
// exact ratio so the timing never drifts; equal rates pass samples unchanged.
class AudioConverter {
public:
    AudioConverter(SourceFormat from, unsigned rate, unsigned channels);

    // Fills `out` (interleaved, output layout) and returns the frames written;
    // fewer than fit once the source's last frame has been delivered.
    std::size_t pull(MixerSource& source, std::span<float> out);

    // Output frames for `frames` source frames.
    [[nodiscard]] std::int64_t output_frames(std::int64_t frames) const noexcept;

private:
    std::size_t pass_through(MixerSource& source, std::span<float> out);
    void refill(MixerSource& source);

    SourceFormat from_;
    unsigned rate_;
    unsigned channels_;
    std::vector<float> raw_;   // one block of source frames, source layout
    std::vector<float> input_; // source frames in output layout, with context
    std::size_t filled_ = 0;   // frames held in input_
    std::size_t index_ = 1;    // input_ frame at or before the next output frame
    std::uint64_t phase_ = 0;  // how far past it, in units of 1/rate_ frames
    bool ended_ = false;
    std::size_t real_end_ = 0; // input_ frames past this are padding after the end
};

// Writes `frames` frames of `from` channels as `to` channels (see AudioConverter).
void map_channels(std::span<const float> in, unsigned from, std::span<float> out, unsigned to,
                  std::size_t frames) noexcept;

} // namespace orvel::audio
