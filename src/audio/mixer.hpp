#pragma once

#include "audio/converter.hpp"
#include "audio/mixer_source.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace orvel::audio {

// Sums the attached sources, each converted to the output's rate and
// channels, and tells each source how much of it has been heard. The output
// thread renders and reports; any thread attaches and detaches.
class Mixer {
public:
    // `max_frames`: the most frames one render asks for.
    Mixer(unsigned rate, unsigned channels, std::size_t max_frames);

    [[nodiscard]] unsigned rate() const noexcept { return rate_; }
    [[nodiscard]] unsigned channels() const noexcept { return channels_; }

    // The source starts at the next render.
    void attach(std::shared_ptr<MixerSource> source);
    // Once this returns, the output thread no longer touches `source`.
    void detach(const MixerSource& source);

    // Output thread: waits up to `timeout` for the first source ever to be
    // attached; true once one has been.
    bool wait_for_first_source(std::chrono::milliseconds timeout);

    // Output thread: fills `out` (interleaved) with the next frames.
    void render(std::span<float> out);

    // Output thread: the first `heard` frames ever rendered had been heard at `at`.
    void report(std::int64_t heard, std::chrono::steady_clock::time_point at);

private:
    struct Track {
        std::shared_ptr<MixerSource> source;
        AudioConverter converter;
        std::optional<std::int64_t> start; // the render frame it began at
        std::int64_t produced = 0;
        bool ended = false;
    };

    unsigned rate_;
    unsigned channels_;
    std::vector<float> scratch_;
    std::mutex mutex_;
    std::condition_variable attached_;
    bool ever_attached_ = false;
    std::vector<Track> tracks_;
    std::int64_t rendered_ = 0;
};

} // namespace orvel::audio
