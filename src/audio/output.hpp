#pragma once

#include "audio/error.hpp"
#include "audio/pcm_device.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace orvel::audio {

class Mixer;
class OutputStatus;

// Written to standard error when an output is released, unless a fatal stop
// is under way.
inline constexpr std::string_view audio_output_closing_notice =
    "audio output closed: sound playing through it has stopped";

// A device that fails this many times in a row, with nothing more heard
// between the failures, is lost, though each failure was recovered from.
// PipeWire's ALSA plugin, once its server is gone, reports an underrun again
// at once after every recovery, thousands a second, and the thread would spin
// on it. After a real underrun the device is filled, starts again and its
// next report shows what it played before it ran dry, so failures of a
// working device are rarely two in a row; eight leaves room for a sound
// server that fails while it restarts. A count, not a time: the dead server's
// failures come as fast as the thread can ask.
inline constexpr unsigned max_failures_without_progress = 8;

// An open playback device with its mixer, fed by a thread of its own. The
// thread pulls a few milliseconds of mixed audio at a time, writes it to the
// device and reports to the mixer how much of it has been heard.
class AudioOutput {
public:
    // ALSA's default playback device, fed by a thread at real-time priority
    // where the system allows it.
    [[nodiscard]] static std::expected<AudioOutput, AudioError> open_default();
    // Any device, e.g. one a test drives. With `realtime`, the thread takes a
    // real-time priority where the system allows it (thread_priority.hpp), as
    // the default device's does.
    [[nodiscard]] static std::expected<AudioOutput, AudioError> open_with(std::unique_ptr<PcmDevice> device,
                                                                          bool realtime = false);

    AudioOutput(AudioOutput&&) noexcept;
    AudioOutput& operator=(AudioOutput&&) noexcept;
    // Stops the thread, drops what is queued, closes the device and writes
    // the closing notice.
    ~AudioOutput();

    [[nodiscard]] PcmFormat format() const noexcept;
    // Shared so that a player released after its output still detaches safely.
    [[nodiscard]] std::shared_ptr<Mixer> mixer() const noexcept;
    // Shared so that a player can tell whether the output still plays.
    [[nodiscard]] std::shared_ptr<const OutputStatus> status() const noexcept;

    // Underruns the thread recovered from since the output opened: each one
    // is a drop-out that was heard.
    [[nodiscard]] std::uint64_t underruns() const noexcept;
    // Set once the device failed in a way it could not recover from; the
    // thread has stopped and nothing more will be heard.
    [[nodiscard]] std::optional<AudioError> lost() const;

private:
    struct Impl;
    explicit AudioOutput(std::unique_ptr<Impl> impl) noexcept;

    std::unique_ptr<Impl> impl_;
};

} // namespace orvel::audio
