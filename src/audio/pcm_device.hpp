#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace orvel::audio {

// The configuration a device settled on. Samples travel as interleaved floats
// in [-1, 1]; the device converts them to its own sample format.
struct PcmFormat {
    unsigned rate = 0;
    unsigned channels = 0;
    std::size_t period_frames = 0; // the device wakes its writer once per period
    std::size_t buffer_frames = 0;

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// What the device reported about the audio still queued in it, and when.
struct PcmTiming {
    std::int64_t delay_frames = 0; // written but not yet heard
    std::chrono::steady_clock::time_point measured_at;
    // Whether the device had started playing. Until it starts nothing written
    // has been heard, whatever the delay says: a sound server's plugin reports
    // no delay at all while the device fills.
    bool started = true;
};

// A negative errno-style code, as ALSA reports them.
struct PcmFailure {
    int code = 0;
};

// The errno's description, or "unknown device error" for a code errno does
// not know. Static text: nothing is formatted, so nothing is allocated.
[[nodiscard]] std::string_view errno_text(PcmFailure failure) noexcept;

// How a device came back from a failure.
enum class PcmRecovery {
    Failed,    // it cannot be used any more
    Resumed,   // what was queued plays on (after an underrun: it had all played)
    Restarted, // it starts afresh: what was queued was dropped unheard
};

// A playback device, used by one thread at a time: the output opens it on the
// caller's thread and then hands it to its own thread.
class PcmDevice {
public:
    virtual ~PcmDevice() = default;

    [[nodiscard]] virtual PcmFormat format() const noexcept = 0;

    // Waits up to `timeout` until at least a period can be written; returns the
    // frames that can be written now, 0 when the wait timed out.
    virtual std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) = 0;

    // Writes whole interleaved frames without blocking; returns how many it took.
    virtual std::expected<std::size_t, PcmFailure> write(std::span<const float> interleaved) = 0;

    virtual std::expected<PcmTiming, PcmFailure> timing() = 0;

    // Brings the device back after an underrun, a suspend or a failure of its
    // connection.
    virtual PcmRecovery recover(PcmFailure failure) = 0;

    // Stops at once, discarding what is queued.
    virtual void drop() noexcept = 0;

    // A failure in words, e.g. "Broken pipe". The text must be static: the
    // output thread keeps it without copying, and it is read after that
    // thread is gone. By default `errno_text`.
    [[nodiscard]] virtual std::string_view describe(PcmFailure failure) const noexcept;

protected:
    PcmDevice() = default;
    PcmDevice(const PcmDevice&) = default;
    PcmDevice& operator=(const PcmDevice&) = default;
};

} // namespace orvel::audio
