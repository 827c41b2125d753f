#include "audio/output.hpp"

#include "audio/mixer.hpp"
#include "audio/output_status.hpp"
#include "audio/pcm_device_alsa.hpp"
#include "audio/thread_priority.hpp"
#include "core/fatal.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fmt/core.h>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace orvel::audio {

namespace {

// The thread renders at most this much per step, so the position hears back
// at least every 5 ms of audio.
constexpr unsigned steps_per_second = 200;
// How long one wait for the device may take before the thread looks at its
// stop request again; also how often a stalled device is asked for its delay.
constexpr std::chrono::milliseconds wait_timeout{20};
// A device that has just come back may not know its delay yet (the sound
// server's ALSA plugin answers EIO until its first timing update): reports are
// skipped meanwhile. Only a device whose delay stays unknown this long is lost.
constexpr std::chrono::seconds timing_patience{2};
// Static text for the status, which keeps it without copying.
constexpr std::string_view no_progress_reason =
    "the device keeps running dry without playing anything (its sound server may be gone)";

std::size_t step_frames_for(const PcmFormat& format) noexcept {
    return std::max<std::size_t>(1, format.rate / steps_per_second);
}

class OutputLoop {
public:
    OutputLoop(PcmDevice& device, Mixer& mixer, OutputStatus& status, const std::atomic<bool>& stopping)
        : device_(device), mixer_(mixer), status_(status), stopping_(stopping), format_(device.format()),
          step_frames_(step_frames_for(format_)), samples_(step_frames_ * format_.channels) {}

    void run() {
        // Nothing is written before the music comes: silence queued ahead of
        // it would only delay it.
        while (!mixer_.wait_for_first_source(wait_timeout)) {
            if (stopping_.load(std::memory_order_acquire)) return;
        }
        while (!stopping_.load(std::memory_order_acquire)) {
            const auto writable = device_.wait_writable(wait_timeout);
            if (!writable) {
                if (!recover(writable.error())) return;
                continue;
            }
            const std::size_t frames = std::min(*writable, step_frames_);
            if (frames > 0) {
                const auto block = std::span(samples_).first(frames * format_.channels);
                mixer_.render(block);
                if (!write_all(block)) return;
            }
            if (!report()) return;
        }
    }

private:
    // A device that cannot be brought back is lost: the thread ends and the
    // main thread learns why from the status.
    bool recover(PcmFailure failure) {
        if (heard_ != heard_at_last_failure_) failures_without_progress_ = 0;
        heard_at_last_failure_ = heard_;
        if (++failures_without_progress_ >= max_failures_without_progress) {
            status_.lose(no_progress_reason);
            return false;
        }
        switch (device_.recover(failure)) {
        case PcmRecovery::Failed: status_.lose(device_.describe(failure)); return false;
        // What was queued was never heard: count on from what was.
        case PcmRecovery::Restarted: written_ = heard_; break;
        case PcmRecovery::Resumed: break;
        }
        if (failure.code == -EPIPE) status_.count_underrun();
        timing_failing_since_.reset();
        return true;
    }

    // Written frames count on across underruns: they were all played, so the
    // clock keeps what it had.
    bool write_all(std::span<const float> block) {
        while (!block.empty()) {
            const auto written = device_.write(block);
            if (!written) {
                if (!recover(written.error())) return false;
                continue;
            }
            written_ += static_cast<std::int64_t>(*written);
            block = block.subspan(*written * format_.channels);
            if (*written == 0) {
                if (stopping_.load(std::memory_order_acquire)) return false;
                const auto waited = device_.wait_writable(wait_timeout);
                if (!waited && !recover(waited.error())) return false;
            }
        }
        return true;
    }

    bool report() {
        const auto timing = device_.timing();
        if (!timing) {
            const PcmFailure failure = timing.error();
            if (failure.code == -EPIPE || failure.code == -ESTRPIPE) return recover(failure);
            const auto now = std::chrono::steady_clock::now();
            if (!timing_failing_since_) timing_failing_since_ = now;
            return now - *timing_failing_since_ < timing_patience || recover(failure);
        }
        timing_failing_since_.reset();
        // Still filling: what was heard is what had been before.
        if (!timing->started) return true;
        heard_ = std::max<std::int64_t>(0, written_ - timing->delay_frames);
        mixer_.report(heard_, timing->measured_at);
        return true;
    }

    PcmDevice& device_;
    Mixer& mixer_;
    OutputStatus& status_;
    const std::atomic<bool>& stopping_;
    PcmFormat format_;
    std::size_t step_frames_;
    std::vector<float> samples_;
    std::int64_t written_ = 0;
    std::int64_t heard_ = 0; // as the last report said
    std::int64_t heard_at_last_failure_ = -1;
    unsigned failures_without_progress_ = 0;
    std::optional<std::chrono::steady_clock::time_point> timing_failing_since_;
};

} // namespace

// Heap-held so that moving the output never moves what the thread uses.
struct AudioOutput::Impl {
    std::unique_ptr<PcmDevice> device;
    PcmFormat format;
    std::shared_ptr<Mixer> mixer;
    std::shared_ptr<OutputStatus> status = std::make_shared<OutputStatus>();
    std::atomic<bool> stopping{false};
    std::thread thread;

    explicit Impl(std::unique_ptr<PcmDevice> opened)
        : device(std::move(opened)), format(device->format()),
          mixer(std::make_shared<Mixer>(format.rate, format.channels, step_frames_for(format))) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ~Impl() {
        stopping.store(true, std::memory_order_release);
        if (!thread.joinable()) return; // never started: nothing was announced as open
        thread.join();
        device->drop();
        device.reset();
        if (!orvel::fatal_stop_in_progress()) {
            std::fwrite(audio_output_closing_notice.data(), 1, audio_output_closing_notice.size(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        }
    }
};

std::expected<AudioOutput, AudioError> AudioOutput::open_default() {
    auto device = open_alsa_device("default");
    if (!device) return std::unexpected(std::move(device.error()));
    return open_with(std::move(*device), true);
}

std::expected<AudioOutput, AudioError> AudioOutput::open_with(std::unique_ptr<PcmDevice> device, bool realtime) {
    const PcmFormat format = device->format();
    if (format.rate == 0 || format.channels == 0)
        return std::unexpected(AudioError::no_output("the device reported no sample rate or no channels"));
    auto impl = std::make_unique<Impl>(std::move(device));
    try {
        impl->thread = std::thread([state = impl.get(), realtime] {
            // On a loaded machine a thread at normal priority was seen to wait
            // long enough for the device's delay reports to stop for seconds.
            if (realtime) raise_to_realtime(output_thread_priority, system_scheduler());
            OutputLoop(*state->device, *state->mixer, *state->status, state->stopping).run();
        });
    } catch (const std::system_error& error) {
        return std::unexpected(AudioError::no_output(fmt::format("cannot start the audio thread: {}", error.what())));
    }
    return AudioOutput(std::move(impl));
}

AudioOutput::AudioOutput(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
AudioOutput::AudioOutput(AudioOutput&&) noexcept = default;
AudioOutput& AudioOutput::operator=(AudioOutput&&) noexcept = default;
AudioOutput::~AudioOutput() = default;

PcmFormat AudioOutput::format() const noexcept { return impl_->format; }
std::shared_ptr<Mixer> AudioOutput::mixer() const noexcept { return impl_->mixer; }
std::shared_ptr<const OutputStatus> AudioOutput::status() const noexcept { return impl_->status; }
std::uint64_t AudioOutput::underruns() const noexcept { return impl_->status->underruns(); }
std::optional<AudioError> AudioOutput::lost() const { return impl_->status->lost(); }

} // namespace orvel::audio
