/*
 * Converts a source's frames to the output's channel layout and sample rate. When the rates are
 * equal, `pull` hands off to `pass_through`, which maps channels one block at a time. Otherwise
 * `refill` slides the frames still needed to the front of `input_`, reads one block and maps its
 * channels into place. On a short read it marks the end and appends silent padding. `index_` and
 * `phase_` together hold the exact fractional source position, which each output frame advances by
 * the source rate over the output rate.
 */
#include "audio/converter.hpp"

#include <algorithm>

namespace orvel::audio {

namespace {

// Source frames fetched per read; also bounds the memory held per source.
constexpr std::size_t block_frames = 512;
// Frames kept around the interpolation point: one before it, two after.
constexpr std::size_t context_frames = 3;
constexpr std::size_t padding_frames = 2;

// t runs from 0 to 1. At t = 0 the result is `at`. At t = 1 the three coefficients sum to next −
// at, so the result is `next`, and the curve joins neighbouring segments without a jump.
float catmull_rom(float before, float at, float next, float after, float t) noexcept {
    const float c1 = 0.5F * (next - before);
    const float c2 = before - 2.5F * at + 2.0F * next - 0.5F * after;
    const float c3 = 0.5F * (after - before) + 1.5F * (at - next);
    return ((c3 * t + c2) * t + c1) * t + at;
}

} // namespace

void map_channels(std::span<const float> in, unsigned from, std::span<float> out, unsigned to,
                  std::size_t frames) noexcept {
    const float* src = in.data();
    float* dst = out.data();
    for (std::size_t f = 0; f < frames; ++f, src += from, dst += to) {
        if (to == 1) {
            float sum = 0.0F;
            for (unsigned c = 0; c < from; ++c) sum += src[c];
            dst[0] = sum / static_cast<float>(from);
            continue;
        }
        for (unsigned c = 0; c < to; ++c) {
            // A mono sample is copied into both of the first two output channels.
            if (from == 1)
                dst[c] = c < 2 ? src[0] : 0.0F;
            else
                dst[c] = c < from ? src[c] : 0.0F;
        }
    }
}

AudioConverter::AudioConverter(SourceFormat from, unsigned rate, unsigned channels)
    : from_(from), rate_(rate), channels_(channels), raw_(block_frames * from.channels),
      input_((context_frames + block_frames + padding_frames) * channels),
      // One silent frame before the first: the signal before the start is silence.
      filled_(1) {}

// Rounds up, so a partial output frame counts as one. For example, 1 frame at 44100 Hz converted
// to 48000 Hz gives (48000 + 44099) / 44100 = 2.
std::int64_t AudioConverter::output_frames(std::int64_t frames) const noexcept {
    if (from_.rate == rate_) return frames;
    const auto num = frames * static_cast<std::int64_t>(rate_);
    const auto den = static_cast<std::int64_t>(from_.rate);
    return (num + den - 1) / den;
}

std::size_t AudioConverter::pull(MixerSource& source, std::span<float> out) {
    if (from_.rate == rate_) return pass_through(source, out);

    const std::size_t wanted = out.size() / channels_;
    std::size_t produced = 0;
    float* dst = out.data();
    while (produced < wanted) {
        // Each output frame needs frames index_−1 to index_+2, so a refill is due once index_+2
        // reaches filled_.
        if (index_ + 2 >= filled_) {
            if (ended_) break;
            refill(source);
            continue;
        }
        // After the end, the padding frames serve only as context; no output frame starts inside
        // them.
        if (ended_ && index_ >= real_end_) break;
        const float t = static_cast<float>(phase_) / static_cast<float>(rate_);
        const float* x = input_.data() + (index_ - 1) * channels_;
        for (unsigned c = 0; c < channels_; ++c) {
            *dst++ = catmull_rom(x[c], x[channels_ + c], x[2 * channels_ + c], x[3 * channels_ + c], t);
        }
        ++produced;
        // Integer stepping keeps the position exact. For example, going from 44100 Hz to 48000 Hz,
        // phase_ becomes 44100 (index unchanged), then 88200, which advances index_ by 1 and
        // leaves 40200.
        phase_ += from_.rate;
        index_ += static_cast<std::size_t>(phase_ / rate_);
        phase_ %= rate_;
    }
    return produced;
}

std::size_t AudioConverter::pass_through(MixerSource& source, std::span<float> out) {
    if (from_.channels == channels_) return source.read(out);
    const std::size_t wanted = out.size() / channels_;
    std::size_t produced = 0;
    while (produced < wanted) {
        const std::size_t ask = std::min(block_frames, wanted - produced);
        const std::size_t got = source.read(std::span(raw_).first(ask * from_.channels));
        map_channels(raw_, from_.channels, out.subspan(produced * channels_), channels_, got);
        produced += got;
        // A short read means the source has ended.
        if (got < ask) break;
    }
    return produced;
}

void AudioConverter::refill(MixerSource& source) {
    // Keep the frame before the interpolation point and everything after it.
    const std::size_t start = std::min(index_ - 1, filled_);
    std::copy(input_.begin() + static_cast<std::ptrdiff_t>(start * channels_),
              input_.begin() + static_cast<std::ptrdiff_t>(filled_ * channels_), input_.begin());
    filled_ -= start;
    index_ -= start;

    const std::size_t got = source.read(std::span(raw_));
    map_channels(raw_, from_.channels, std::span(input_).subspan(filled_ * channels_), channels_, got);
    filled_ += got;
    // real_end_ marks where the real frames stop. The two silent frames after it give the last
    // real frames their right-hand neighbours.
    if (got < block_frames) {
        ended_ = true;
        real_end_ = filled_;
        std::fill_n(input_.begin() + static_cast<std::ptrdiff_t>(filled_ * channels_), padding_frames * channels_,
                    0.0F);
        filled_ += padding_frames;
    }
}

} // namespace orvel::audio
