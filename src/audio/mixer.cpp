/*
 * Mixes all attached tracks under one mutex. `render` zeroes the output, pulls each live track
 * through its converter into `scratch_`, adds it in, and counts frames. `report` turns the
 * output's heard count into each track's own heard time, measured from the render frame where that
 * track started.
 */
#include "audio/mixer.hpp"

#include <algorithm>

namespace orvel::audio {

Mixer::Mixer(unsigned rate, unsigned channels, std::size_t max_frames)
    : rate_(rate), channels_(channels), scratch_(max_frames * channels) {}

void Mixer::attach(std::shared_ptr<MixerSource> source) {
    // The converter is built before the lock is taken, so its buffers are allocated while the
    // output thread can still render.
    AudioConverter converter(source->format(), rate_, channels_);
    {
        const std::scoped_lock lock(mutex_);
        tracks_.push_back(Track{std::move(source), std::move(converter), std::nullopt, 0, false});
        ever_attached_ = true;
    }
    attached_.notify_all();
}

bool Mixer::wait_for_first_source(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return attached_.wait_for(lock, timeout, [&] { return ever_attached_; });
}

void Mixer::detach(const MixerSource& source) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(tracks_, [&](const Track& track) { return track.source.get() == &source; });
}

void Mixer::render(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0F);
    const std::size_t frames = out.size() / channels_;
    const std::scoped_lock lock(mutex_);
    for (Track& track : tracks_) {
        // A track's start is the rendered_ count at its first render after attach.
        if (!track.start) track.start = rendered_;
        if (track.ended) continue;
        const auto block = std::span(scratch_).first(out.size());
        const std::size_t got = track.converter.pull(*track.source, block);
        std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got * channels_), block.begin(),
                       out.begin(), [](float sum, float sample) { return sum + sample; });
        track.produced += static_cast<std::int64_t>(got);
        // A short pull marks the track ended. Later renders skip it, but report still tells it how
        // much has been heard.
        track.ended = got < frames;
    }
    rendered_ += static_cast<std::int64_t>(frames);
}

void Mixer::report(std::int64_t heard, std::chrono::steady_clock::time_point at) {
    const std::scoped_lock lock(mutex_);
    for (Track& track : tracks_) {
        if (!track.start) continue;
        // For example, a track that started at render frame 960, with heard 2000 and produced
        // 5000, gets own = 1040. The clamp keeps own between 0 and produced.
        const std::int64_t own = std::clamp(heard - *track.start, std::int64_t{0}, track.produced);
        const bool complete = track.ended && own == track.produced;
        // For example, 1040 frames at 48000 Hz come to 21666666 ns.
        const std::chrono::nanoseconds time{own * 1'000'000'000 / rate_};
        track.source->heard(time, complete, at);
    }
}

} // namespace orvel::audio
