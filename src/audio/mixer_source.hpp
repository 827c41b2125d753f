#pragma once

#include <chrono>
#include <cstddef>
#include <span>

namespace orvel::audio {

struct SourceFormat {
    unsigned rate = 0;
    unsigned channels = 0;
};

// Something the mixer plays: it hands over its audio in its own format when
// the output thread asks for it, and hears back how much of it was heard.
class MixerSource {
public:
    virtual ~MixerSource() = default;

    [[nodiscard]] virtual SourceFormat format() const noexcept = 0;

    // Output thread: fills `out` with interleaved frames in the source's own
    // format and returns how many; fewer than fit once the source has ended.
    virtual std::size_t read(std::span<float> out) = 0;

    // Output thread: the first `heard` of the source had been heard at `at`;
    // `complete` once all of it has been.
    virtual void heard(std::chrono::nanoseconds heard, bool complete, std::chrono::steady_clock::time_point at) = 0;

protected:
    MixerSource() = default;
    MixerSource(const MixerSource&) = default;
    MixerSource& operator=(const MixerSource&) = default;
};

} // namespace orvel::audio
