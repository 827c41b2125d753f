#include "audio/pcm_device_alsa.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/core.h>
#include <mutex>
#include <string>
#include <vector>

namespace orvel::audio {

namespace {

constexpr unsigned preferred_rate = 48000;
constexpr unsigned preferred_channels = 2;
// A deep buffer rides out a busy machine: with two cores building, the sound
// server and the output thread were left waiting for up to a second at times,
// and a 60 ms or a 250 ms buffer ran dry. It costs nothing in sync, as the
// position subtracts the device's delay. The writer wakes once per period.
constexpr unsigned buffer_micros = 1'000'000;
constexpr unsigned period_micros = 50'000;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const noexcept { snd_pcm_close(pcm); }
};
struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* params) const noexcept { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* params) const noexcept { snd_pcm_sw_params_free(params); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// The library reports every failure on standard error as well; our error
// value already carries the reason, so its own lines would only repeat it.
void quiet(const char*, int, const char*, int, const char*, ...) {}

void silence_library_messages() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quiet); });
}

// Scales like the decoder's own 16-bit output (to nearest, then clamp), so a
// track at its native rate reaches the device bit for bit as decoded.
std::int16_t to_s16(float sample) noexcept {
    const long scaled = std::lrint(static_cast<double>(sample * 32768.0F));
    return static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
}

std::expected<void, std::string> set_hardware(snd_pcm_t* pcm, PcmFormat& format, bool& float_samples) {
    snd_pcm_hw_params_t* raw = nullptr;
    if (const int result = snd_pcm_hw_params_malloc(&raw); result < 0)
        return std::unexpected(fmt::format("out of memory: {}", snd_strerror(result)));
    const std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(raw);

    const auto fail = [](std::string_view what, int result) {
        return std::unexpected(fmt::format("cannot {}: {}", what, snd_strerror(result)));
    };
    if (const int r = snd_pcm_hw_params_any(pcm, raw); r < 0) return fail("read its configurations", r);
    if (const int r = snd_pcm_hw_params_set_access(pcm, raw, SND_PCM_ACCESS_RW_INTERLEAVED); r < 0)
        return fail("use interleaved access", r);
    if (snd_pcm_hw_params_set_format(pcm, raw, SND_PCM_FORMAT_S16_LE) == 0) {
        float_samples = false;
    } else if (const int r = snd_pcm_hw_params_set_format(pcm, raw, SND_PCM_FORMAT_FLOAT_LE); r == 0) {
        float_samples = true;
    } else {
        return fail("use 16-bit or float samples", r);
    }
    unsigned channels = preferred_channels;
    if (const int r = snd_pcm_hw_params_set_channels_near(pcm, raw, &channels); r < 0)
        return fail("set the channel count", r);
    unsigned rate = preferred_rate;
    if (const int r = snd_pcm_hw_params_set_rate_near(pcm, raw, &rate, nullptr); r < 0)
        return fail("set the sample rate", r);
    unsigned buffer_time = buffer_micros;
    if (const int r = snd_pcm_hw_params_set_buffer_time_near(pcm, raw, &buffer_time, nullptr); r < 0)
        return fail("set the buffer time", r);
    unsigned period_time = period_micros;
    if (const int r = snd_pcm_hw_params_set_period_time_near(pcm, raw, &period_time, nullptr); r < 0)
        return fail("set the period time", r);
    if (const int r = snd_pcm_hw_params(pcm, raw); r < 0) return fail("apply the configuration", r);

    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    if (const int r = snd_pcm_hw_params_get_period_size(raw, &period, nullptr); r < 0)
        return fail("read the period size", r);
    if (const int r = snd_pcm_hw_params_get_buffer_size(raw, &buffer); r < 0) return fail("read the buffer size", r);
    if (channels == 0 || rate == 0 || period == 0 || buffer < period)
        return std::unexpected(std::string("the device offered an unusable configuration"));
    format = PcmFormat{rate, channels, period, buffer};
    return {};
}

std::expected<void, std::string> set_software(snd_pcm_t* pcm, const PcmFormat& format) {
    snd_pcm_sw_params_t* raw = nullptr;
    if (const int result = snd_pcm_sw_params_malloc(&raw); result < 0)
        return std::unexpected(fmt::format("out of memory: {}", snd_strerror(result)));
    const std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> sw(raw);
    const auto fail = [](std::string_view what, int result) {
        return std::unexpected(fmt::format("cannot {}: {}", what, snd_strerror(result)));
    };
    // Start once the buffer holds whole periods, and wake the writer per period.
    const auto start = format.buffer_frames / format.period_frames * format.period_frames;
    if (const int r = snd_pcm_sw_params_current(pcm, raw); r < 0) return fail("read its software setup", r);
    if (const int r = snd_pcm_sw_params_set_start_threshold(pcm, raw, start); r < 0)
        return fail("set the start threshold", r);
    if (const int r = snd_pcm_sw_params_set_avail_min(pcm, raw, format.period_frames); r < 0)
        return fail("set the wake-up size", r);
    if (const int r = snd_pcm_sw_params(pcm, raw); r < 0) return fail("apply the software setup", r);
    return {};
}

struct ConfiguredPcm {
    PcmHandle pcm;
    PcmFormat format;
    bool float_samples = false;
};

std::expected<ConfiguredPcm, std::string> open_configured(const std::string& name) {
    snd_pcm_t* raw = nullptr;
    if (const int result = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0); result < 0)
        return std::unexpected(fmt::format("cannot open ALSA device \"{}\": {}", name, snd_strerror(result)));
    ConfiguredPcm opened{PcmHandle(raw), {}, false};
    auto configured = set_hardware(opened.pcm.get(), opened.format, opened.float_samples);
    if (configured) configured = set_software(opened.pcm.get(), opened.format);
    if (!configured)
        return std::unexpected(fmt::format("cannot configure ALSA device \"{}\": {}", name, configured.error()));
    return opened;
}

class AlsaPcmDevice final : public PcmDevice {
public:
    // The conversion buffer holds a whole device buffer from the start: the
    // output thread never allocates.
    AlsaPcmDevice(std::string name, ConfiguredPcm opened)
        : name_(std::move(name)), pcm_(std::move(opened.pcm)), format_(opened.format),
          float_samples_(opened.float_samples),
          converted_(float_samples_ ? 0 : format_.buffer_frames * format_.channels) {}

    [[nodiscard]] PcmFormat format() const noexcept override { return format_; }

    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        if (const int waited = snd_pcm_wait(pcm_.get(), static_cast<int>(timeout.count())); waited < 0)
            return std::unexpected(PcmFailure{waited});
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.get());
        if (avail < 0) return std::unexpected(PcmFailure{static_cast<int>(avail)});
        return static_cast<std::size_t>(avail);
    }

    std::expected<std::size_t, PcmFailure> write(std::span<const float> interleaved) override {
        auto frames = static_cast<snd_pcm_uframes_t>(interleaved.size() / format_.channels);
        snd_pcm_sframes_t written = 0;
        if (float_samples_) {
            written = snd_pcm_writei(pcm_.get(), interleaved.data(), frames);
        } else {
            // More than the device holds cannot be taken at once anyway.
            frames = std::min<snd_pcm_uframes_t>(frames, format_.buffer_frames);
            const auto samples = interleaved.first(frames * format_.channels);
            std::transform(samples.begin(), samples.end(), converted_.begin(), to_s16);
            written = snd_pcm_writei(pcm_.get(), converted_.data(), frames);
        }
        if (written < 0) return std::unexpected(PcmFailure{static_cast<int>(written)});
        return static_cast<std::size_t>(written);
    }

    std::expected<PcmTiming, PcmFailure> timing() override {
        snd_pcm_sframes_t delay = 0;
        if (const int result = snd_pcm_delay(pcm_.get(), &delay); result < 0)
            return std::unexpected(PcmFailure{result});
        const auto now = std::chrono::steady_clock::now();
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        const bool started = state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_DRAINING;
        return PcmTiming{static_cast<std::int64_t>(delay), now, started};
    }

    PcmRecovery recover(PcmFailure failure) override {
        if (snd_pcm_recover(pcm_.get(), failure.code, 1) == 0) return PcmRecovery::Resumed;
        return reopen() ? PcmRecovery::Restarted : PcmRecovery::Failed;
    }

    void drop() noexcept override {
        if (pcm_) snd_pcm_drop(pcm_.get());
    }

    [[nodiscard]] std::string_view describe(PcmFailure failure) const noexcept override {
        return describe_alsa_failure(failure);
    }

private:
    // After the sound server stalls for a few seconds its plugin can fail for
    // good on a stream the server would play on: a new connection then works,
    // while one to a server that is gone fails at once. The same format or none.
    bool reopen() {
        pcm_.reset();
        auto opened = open_configured(name_);
        if (!opened || opened->format != format_ || opened->float_samples != float_samples_) return false;
        pcm_ = std::move(opened->pcm);
        return true;
    }

    std::string name_;
    PcmHandle pcm_;
    PcmFormat format_;
    bool float_samples_;
    std::vector<std::int16_t> converted_;
};

} // namespace

std::string_view describe_alsa_failure(PcmFailure failure) noexcept {
    // snd_strerror passes an errno to strerror, which writes an unknown code
    // into a buffer of the calling thread's, freed when the thread ends; only
    // ALSA's own codes come from its table of constants.
    if (-failure.code >= SND_ERROR_BEGIN) return snd_strerror(failure.code);
    return errno_text(failure);
}

std::expected<std::unique_ptr<PcmDevice>, AudioError> open_alsa_device(std::string_view name) {
    silence_library_messages();
    std::string device(name);
    auto opened = open_configured(device);
    if (!opened) return std::unexpected(AudioError::no_output(opened.error()));
    return std::make_unique<AlsaPcmDevice>(std::move(device), std::move(*opened));
}

} // namespace orvel::audio
