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

constexpr unsigned kPreferredRate = 48000;
constexpr unsigned kPreferredChannels = 2;
constexpr unsigned kBufferMicros = 60'000;
constexpr unsigned kPeriodMicros = 10'000;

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
    const long scaled = std::lrint(static_cast<double>(sample * 32768.0f));
    return static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
}

class AlsaPcmDevice final : public PcmDevice {
public:
    AlsaPcmDevice(PcmHandle pcm, PcmFormat format, bool float_samples)
        : pcm_(std::move(pcm)), format_(format), float_samples_(float_samples) {}

    [[nodiscard]] PcmFormat format() const noexcept override { return format_; }

    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        if (const int waited = snd_pcm_wait(pcm_.get(), static_cast<int>(timeout.count())); waited < 0)
            return std::unexpected(PcmFailure{waited});
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.get());
        if (avail < 0) return std::unexpected(PcmFailure{static_cast<int>(avail)});
        return static_cast<std::size_t>(avail);
    }

    std::expected<std::size_t, PcmFailure> write(std::span<const float> interleaved) override {
        const auto frames = static_cast<snd_pcm_uframes_t>(interleaved.size() / format_.channels);
        snd_pcm_sframes_t written = 0;
        if (float_samples_) {
            written = snd_pcm_writei(pcm_.get(), interleaved.data(), frames);
        } else {
            converted_.resize(interleaved.size());
            std::transform(interleaved.begin(), interleaved.end(), converted_.begin(), to_s16);
            written = snd_pcm_writei(pcm_.get(), converted_.data(), frames);
        }
        if (written < 0) return std::unexpected(PcmFailure{static_cast<int>(written)});
        return static_cast<std::size_t>(written);
    }

    std::expected<PcmTiming, PcmFailure> timing() override {
        snd_pcm_sframes_t delay = 0;
        if (const int result = snd_pcm_delay(pcm_.get(), &delay); result < 0)
            return std::unexpected(PcmFailure{result});
        return PcmTiming{static_cast<std::int64_t>(delay), std::chrono::steady_clock::now()};
    }

    bool recover(PcmFailure failure) override { return snd_pcm_recover(pcm_.get(), failure.code, 1) == 0; }

    void drop() noexcept override { snd_pcm_drop(pcm_.get()); }

private:
    PcmHandle pcm_;
    PcmFormat format_;
    bool float_samples_;
    std::vector<std::int16_t> converted_;
};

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
    unsigned channels = kPreferredChannels;
    if (const int r = snd_pcm_hw_params_set_channels_near(pcm, raw, &channels); r < 0)
        return fail("set the channel count", r);
    unsigned rate = kPreferredRate;
    if (const int r = snd_pcm_hw_params_set_rate_near(pcm, raw, &rate, nullptr); r < 0)
        return fail("set the sample rate", r);
    unsigned buffer_time = kBufferMicros;
    if (const int r = snd_pcm_hw_params_set_buffer_time_near(pcm, raw, &buffer_time, nullptr); r < 0)
        return fail("set the buffer time", r);
    unsigned period_time = kPeriodMicros;
    if (const int r = snd_pcm_hw_params_set_period_time_near(pcm, raw, &period_time, nullptr); r < 0)
        return fail("set the period time", r);
    if (const int r = snd_pcm_hw_params(pcm, raw); r < 0) return fail("apply the configuration", r);

    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    if (const int r = snd_pcm_hw_params_get_period_size(raw, &period, nullptr); r < 0)
        return fail("read the period size", r);
    if (const int r = snd_pcm_hw_params_get_buffer_size(raw, &buffer); r < 0)
        return fail("read the buffer size", r);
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

} // namespace

std::expected<std::unique_ptr<PcmDevice>, AudioError> open_alsa_device(std::string_view name) {
    silence_library_messages();
    const std::string device(name);
    snd_pcm_t* raw = nullptr;
    if (const int result = snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0); result < 0)
        return std::unexpected(
            AudioError::no_output(fmt::format("cannot open ALSA device \"{}\": {}", device, snd_strerror(result))));
    PcmHandle pcm(raw);

    PcmFormat format;
    bool float_samples = false;
    auto configured = set_hardware(pcm.get(), format, float_samples);
    if (configured) configured = set_software(pcm.get(), format);
    if (!configured)
        return std::unexpected(
            AudioError::no_output(fmt::format("cannot configure ALSA device \"{}\": {}", device, configured.error())));
    return std::make_unique<AlsaPcmDevice>(std::move(pcm), format, float_samples);
}

} // namespace orvel::audio
