// Measures the music clock on the real default output, as the demo reads it:
// plays the embedded track, reads the position once per 60 Hz frame and
// reports
//  - jitter: per frame, (Δposition − Δwall clock), RMS and worst, in ms;
//  - offset: the position minus how far into the track the sound server had
//    consumed. A recorder on the null sink's monitor (parec, started here)
//    captures what the sink took from the stream. Whenever a block of it
//    arrives, the position is read and the last 1024 recorded frames are
//    located in the decoded track (bit for bit: the sink passes 48 kHz 16-bit
//    audio unchanged), which gives the track time consumed by then. The sink
//    mixes a block ahead of the time it counts as played, as long as the
//    lowest latency any of its clients asks for: the recorder asks for 1 ms
//    (--recorder-latency-ms=N), so that the figure leans by under a
//    millisecond towards the position being behind. Blocks also reach the
//    recorder late at times, which the second offset figure leaves out.
// Run inside the virtual desktop: scripts/vdesk -- build/release/bench/audio_clock_bench
// (--play-seconds=N changes the 15 s of playback; the output thread takes a
// real-time priority where allowed, as the demo's does, unless
// --normal-priority). Then the clock's own costs
// are measured as ordinary benchmarks. The jitter and offset figures also go
// into the context of the JSON output (--benchmark_out). --trace=FILE keeps
// the raw material as text lines, for trying other filters on the same run:
// "R <at ns> <frames written> <delay frames> <started 0/1>" per delay report,
// "F <at ns> <position ns>" per frame, "A <at ns> <played ms> <position ns>"
// per located block of the recording.
#include "audio/audio.hpp"
#include "audio/converter.hpp"
#include "audio/pcm_device_alsa.hpp"
#include "audio/playback_clock.hpp"
#include "main/assets.hpp"

#include <benchmark/benchmark.h>
#include <fmt/core.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvel::audio::AudioOutput;
using orvel::audio::MusicPlayer;

constexpr unsigned kRate = 48000;
constexpr unsigned kChannels = 2;

double ms(std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / 1e6; }

// The sink's monitor, recorded by parec into a pipe; every arrival of data is
// timestamped and, while the player exists, paired with its position.
class MonitorRecorder {
public:
    struct Arrival {
        Clock::time_point at;
        std::size_t frames; // recorded frames so far, this block included
        std::optional<std::chrono::nanoseconds> position;
    };

    // Room for `expected` of recording is taken up front, so that growing the
    // storage does not hold up the reader while it runs.
    bool start(int latency_ms, std::chrono::seconds expected) {
        samples_.reserve(static_cast<std::size_t>(expected.count() + 10) * kRate * kChannels);
        arrivals_.reserve(static_cast<std::size_t>(expected.count() + 10) * 2000);
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args{
            "parec",          "--device=orvel.monitor", fmt::format("--latency-msec={}", latency_ms),
            "--format=s16le", "--rate=48000",           "--channels=2",
            "--raw"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            return false;
        }
        fd_ = fds[0];
        reader_ = std::thread([this] { read_all(); });
        return true;
    }

    void attach(const MusicPlayer* player) {
        const std::scoped_lock lock(mutex_);
        player_ = player;
    }

    bool wait_for_data(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            {
                const std::scoped_lock lock(mutex_);
                if (!samples_.empty()) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    ~MonitorRecorder() { stop(); }

    // Read these once stopped.
    [[nodiscard]] const std::vector<std::int16_t>& samples() const { return samples_; }
    [[nodiscard]] const std::vector<Arrival>& arrivals() const { return arrivals_; }

private:
    void read_all() {
        std::vector<std::byte> carry;
        std::byte buffer[65536];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            // The instant and the position first, together: the copying below
            // takes milliseconds when the recording's storage grows.
            const std::scoped_lock lock(mutex_);
            const auto at = Clock::now();
            std::optional<std::chrono::nanoseconds> position;
            if (player_ != nullptr) position = player_->position();
            carry.insert(carry.end(), buffer, buffer + got);
            const std::size_t whole = carry.size() / (2 * kChannels) * (2 * kChannels);
            const std::size_t old = samples_.size();
            samples_.resize(old + whole / 2);
            std::memcpy(samples_.data() + old, carry.data(), whole);
            carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(whole));
            arrivals_.push_back({at, samples_.size() / kChannels, position});
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    const MusicPlayer* player_ = nullptr;
    std::vector<std::int16_t> samples_;
    std::vector<Arrival> arrivals_;
};

// The track's first seconds as the sink receives them: 16-bit, interleaved.
std::vector<std::int16_t> decode_start(std::chrono::seconds length) {
    struct Cursor {
        std::span<const std::byte> bytes;
        std::size_t at = 0;
    } cursor{orvel::main::assets::music()};
    const ov_callbacks callbacks{[](void* into, std::size_t size, std::size_t count, void* source) -> std::size_t {
                                     auto& c = *static_cast<Cursor*>(source);
                                     const std::size_t n = std::min(size * count, c.bytes.size() - c.at) / size;
                                     std::memcpy(into, c.bytes.data() + c.at, n * size);
                                     c.at += n * size;
                                     return n;
                                 },
                                 nullptr, nullptr, nullptr};
    OggVorbis_File file;
    std::vector<std::int16_t> out;
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0) return out;
    const std::size_t wanted = static_cast<std::size_t>(length.count()) * kRate * kChannels;
    out.resize(wanted);
    std::size_t filled = 0;
    int link = 0;
    while (filled < wanted) {
        const long got = ov_read(&file, reinterpret_cast<char*>(out.data() + filled),
                                 static_cast<int>((wanted - filled) * 2), 0, 2, 1, &link);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got) / 2;
    }
    out.resize(filled);
    ov_clear(&file);
    return out;
}

// Finds the recorded block in the decoded track: searches outward from
// `guess` (the frame where it should start) within `reach` frames, exact
// matches first. Returns the track frame where the block starts and whether
// it matched bit for bit.
struct Match {
    std::size_t frame;
    bool exact;
};

std::optional<Match> find_block(std::span<const std::int16_t> block, const std::vector<std::int16_t>& track,
                                std::size_t guess, std::size_t reach) {
    const std::size_t frames = block.size() / kChannels;
    const std::size_t track_frames = track.size() / kChannels;
    if (track_frames < frames) return std::nullopt;
    const std::size_t last = track_frames - frames;
    std::optional<Match> best;
    std::uint64_t best_error = UINT64_MAX;
    for (std::size_t step = 0; step <= reach; ++step) {
        for (const int side : {1, -1}) {
            if (step == 0 && side < 0) continue;
            const auto candidate = static_cast<std::int64_t>(guess) + side * static_cast<std::int64_t>(step);
            if (candidate < 0 || candidate > static_cast<std::int64_t>(last)) continue;
            const std::int16_t* at = track.data() + static_cast<std::size_t>(candidate) * kChannels;
            std::uint64_t error = 0;
            for (std::size_t i = 0; i < block.size() && error < best_error; ++i)
                error += static_cast<std::uint64_t>(std::abs(block[i] - at[i]));
            if (error < best_error) {
                best_error = error;
                best = Match{static_cast<std::size_t>(candidate), error == 0};
                if (error == 0) return best;
            }
        }
    }
    return best;
}

// Passes everything to the real device and keeps each delay report with the
// frames written by then. Room for an hour of reports is reserved up front.
class TracingDevice final : public orvel::audio::PcmDevice {
public:
    struct Report {
        Clock::time_point at;
        std::int64_t written;
        std::int64_t delay;
        bool started;
    };

    explicit TracingDevice(std::unique_ptr<orvel::audio::PcmDevice> inner, std::vector<Report>& reports)
        : inner_(std::move(inner)), reports_(reports) {
        reports_.reserve(3600 * 400);
    }
    [[nodiscard]] orvel::audio::PcmFormat format() const noexcept override { return inner_->format(); }
    std::expected<std::size_t, orvel::audio::PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        return inner_->wait_writable(timeout);
    }
    std::expected<std::size_t, orvel::audio::PcmFailure> write(std::span<const float> interleaved) override {
        auto written = inner_->write(interleaved);
        if (written) written_ += static_cast<std::int64_t>(*written);
        return written;
    }
    std::expected<orvel::audio::PcmTiming, orvel::audio::PcmFailure> timing() override {
        auto timing = inner_->timing();
        if (timing && reports_.size() < reports_.capacity())
            reports_.push_back({timing->measured_at, written_, timing->delay_frames, timing->started});
        return timing;
    }
    orvel::audio::PcmRecovery recover(orvel::audio::PcmFailure failure) override { return inner_->recover(failure); }
    void drop() noexcept override { inner_->drop(); }
    [[nodiscard]] std::string_view describe(orvel::audio::PcmFailure failure) const noexcept override {
        return inner_->describe(failure);
    }

private:
    std::unique_ptr<orvel::audio::PcmDevice> inner_;
    std::vector<Report>& reports_;
    std::int64_t written_ = 0;
};

struct Trace {
    std::vector<TracingDevice::Report> reports;
    std::vector<std::pair<Clock::time_point, std::chrono::nanoseconds>> frames;
    struct Located {
        Clock::time_point at;
        double played_ms;
        std::chrono::nanoseconds position;
    };
    std::vector<Located> located;

    void write(const std::string& path) const {
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr) {
            fmt::print(stderr, "cannot write {}\n", path);
            return;
        }
        const auto ns = [](Clock::time_point t) { return static_cast<long long>(t.time_since_epoch().count()); };
        for (const auto& r : reports)
            fmt::print(file, "R {} {} {} {}\n", ns(r.at), r.written, r.delay, r.started ? 1 : 0);
        for (const auto& [at, position] : frames)
            fmt::print(file, "F {} {}\n", ns(at), static_cast<long long>(position.count()));
        for (const auto& l : located)
            fmt::print(file, "A {} {:.4f} {}\n", ns(l.at), l.played_ms, static_cast<long long>(l.position.count()));
        std::fclose(file);
    }
};

struct Stats {
    double rms = 0, worst = 0, mean = 0, low = 0, high = 0, median = 0, p99 = 0; // p99 of magnitudes
};

Stats stats_of(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    double sum = 0, squares = 0;
    for (double v : values) {
        sum += v;
        squares += v * v;
        s.worst = std::max(s.worst, std::abs(v));
    }
    s.mean = sum / static_cast<double>(values.size());
    s.rms = std::sqrt(squares / static_cast<double>(values.size()));
    std::sort(values.begin(), values.end());
    s.low = values.front();
    s.high = values.back();
    s.median = values[values.size() / 2];
    std::vector<double> magnitudes(values.size());
    std::transform(values.begin(), values.end(), magnitudes.begin(), [](double v) { return std::abs(v); });
    std::sort(magnitudes.begin(), magnitudes.end());
    s.p99 = magnitudes[magnitudes.size() * 99 / 100];
    return s;
}

struct Sampled {
    std::vector<double> steps;              // per frame: Δposition − Δwall, ms
    std::vector<Clock::time_point> step_at; // when each step ended
    std::vector<double> lags;               // per frame: wall time since play() − position, ms
};

// Plays the track and reads the position once per 60 Hz frame, as the demo does.
std::optional<Sampled> play_and_sample(MonitorRecorder& recorder, std::chrono::seconds play_for, bool realtime,
                                       Trace& trace) {
    auto device = orvel::audio::open_alsa_device("default");
    if (!device) {
        fmt::print(stderr, "{}\n", device.error().text());
        return std::nullopt;
    }
    auto output = AudioOutput::open_with(std::make_unique<TracingDevice>(std::move(*device), trace.reports), realtime);
    if (!output) {
        fmt::print(stderr, "{}\n", output.error().text());
        return std::nullopt;
    }
    const auto format = output->format();
    fmt::print("device: {} Hz, {} channels, period {} frames ({:.2f} ms), buffer {} frames ({:.2f} ms)\n", format.rate,
               format.channels, format.period_frames, 1e3 * static_cast<double>(format.period_frames) / format.rate,
               format.buffer_frames, 1e3 * static_cast<double>(format.buffer_frames) / format.rate);
    auto player = MusicPlayer::play(*output, orvel::main::assets::music());
    if (!player) {
        fmt::print(stderr, "{}\n", player.error().text());
        return std::nullopt;
    }
    const auto started = Clock::now();
    recorder.attach(&*player);
    constexpr std::chrono::nanoseconds kFrame{16'666'667};
    Sampled sampled;
    Clock::time_point previous_wall{};
    std::chrono::nanoseconds previous_position{-1};
    for (long frame = 0; frame * kFrame < play_for; ++frame) {
        std::this_thread::sleep_until(started + frame * kFrame);
        const auto wall = Clock::now();
        const auto position = player->position();
        trace.frames.emplace_back(wall, position);
        // Only frames where the music was already moving in the previous one.
        if (previous_position > std::chrono::nanoseconds{0}) {
            sampled.steps.push_back(ms(position - previous_position) - ms(wall - previous_wall));
            sampled.step_at.push_back(wall);
        }
        if (position > std::chrono::nanoseconds{0}) sampled.lags.push_back(ms(wall - started) - ms(position));
        previous_wall = wall;
        previous_position = position;
    }
    recorder.attach(nullptr);
    return sampled;
}

// Each arrival's last 1024 recorded frames are looked up in the track, which
// tells how far into the track the sink had played by then, also across any
// glitch the server may have had. A glitch shows as the recording and the
// track running apart (a gap of silence or a skip); returns when they happened.
std::vector<Clock::time_point> report_offset(const MonitorRecorder& recorder, std::chrono::seconds played_for,
                                             Trace& trace) {
    const auto track = decode_start(played_for + std::chrono::seconds{2});
    constexpr std::size_t kBlock = 1024;
    std::vector<double> offsets;
    std::size_t inexact = 0;
    std::optional<std::size_t> previous_end; // where the last located block ended in the track
    std::size_t previous_recorded = 0;
    std::vector<Clock::time_point> glitches;
    double glitch_ms = 0;
    std::size_t before_start = 0;
    for (const auto& arrival : recorder.arrivals()) {
        if (!arrival.position || arrival.frames < kBlock) continue;
        const auto block =
            std::span(recorder.samples()).subspan((arrival.frames - kBlock) * kChannels, kBlock * kChannels);
        const bool audible = std::any_of(block.begin(), block.end(), [](std::int16_t v) { return std::abs(v) > 300; });
        if (!audible) continue;
        const std::size_t guess = previous_end ? *previous_end + (arrival.frames - previous_recorded) - kBlock : 0;
        const std::size_t reach = previous_end ? kRate / 5 : track.size() / kChannels;
        const auto match = find_block(block, track, guess, reach);
        // A block across a glitch of the server matches nowhere exactly: leave it out.
        if (!match || !match->exact) {
            ++inexact;
            continue;
        }
        if (previous_end) {
            const auto recorded = static_cast<double>(arrival.frames - previous_recorded);
            const auto played = static_cast<double>(match->frame + kBlock) - static_cast<double>(*previous_end);
            const double apart_ms = 1e3 * std::abs(recorded - played) / kRate;
            if (apart_ms > 1.0) {
                glitches.push_back(arrival.at);
                glitch_ms += apart_ms;
            }
        }
        previous_end = match->frame + kBlock;
        previous_recorded = arrival.frames;
        const double played_ms = 1e3 * static_cast<double>(match->frame + kBlock) / kRate;
        trace.located.push_back({arrival.at, played_ms, *arrival.position});
        // The clock has not started yet: its wait at the start is reported apart.
        if (*arrival.position == std::chrono::nanoseconds{0}) {
            ++before_start;
            continue;
        }
        offsets.push_back(ms(*arrival.position) - played_ms);
    }
    const Stats offset = stats_of(offsets);
    fmt::print("recording: {} blocks located in the track bit for bit, {} left out, {} before the clock started\n",
               offsets.size(), inexact, before_start);
    fmt::print("offset position − played by the sink: median {:+.2f} ms, lowest {:+.2f} ms, highest {:+.2f} ms\n",
               offset.median, offset.low, offset.high);
    // The recorder hands blocks over late at times (a busy recorder, a busy
    // reader), never early, and the null sink runs on this machine's clock: the
    // sink's progress is the line of slope one that no block lies above. Each
    // position is compared with that line at its instant, which leaves the
    // recorder's own lateness out.
    std::vector<double> from_line;
    if (!trace.located.empty()) {
        const auto origin = trace.located.front().at;
        double reach = -1e300; // played − wall time, the most of any block
        for (const auto& block : trace.located)
            if (block.position > std::chrono::nanoseconds{0})
                reach = std::max(reach, block.played_ms - ms(block.at - origin));
        for (const auto& block : trace.located)
            if (block.position > std::chrono::nanoseconds{0})
                from_line.push_back(ms(block.position) - (ms(block.at - origin) + reach));
    }
    const Stats line = stats_of(from_line);
    fmt::print("offset position − the sink's line: median {:+.2f} ms, lowest {:+.2f} ms, highest {:+.2f} ms\n",
               line.median, line.low, line.high);
    if (!offsets.empty()) {
        benchmark::AddCustomContext("offset_median_ms", fmt::format("{:.3f}", offset.median));
        benchmark::AddCustomContext("offset_low_ms", fmt::format("{:.3f}", offset.low));
        benchmark::AddCustomContext("offset_high_ms", fmt::format("{:.3f}", offset.high));
        benchmark::AddCustomContext("line_offset_median_ms", fmt::format("{:.3f}", line.median));
        benchmark::AddCustomContext("line_offset_low_ms", fmt::format("{:.3f}", line.low));
        benchmark::AddCustomContext("line_offset_high_ms", fmt::format("{:.3f}", line.high));
    }
    fmt::print("the server's own glitches (gaps or skips in the recorded track): {}, {:.1f} ms in all\n",
               glitches.size(), glitch_ms);
    return glitches;
}

int measure_playback(std::chrono::seconds play_for, int recorder_latency_ms, bool realtime,
                     const std::string& trace_path) {
    Trace trace;
    MonitorRecorder recorder;
    const bool recording = recorder.start(recorder_latency_ms, play_for) && recorder.wait_for_data(3000ms);
    if (!recording) fmt::print("recorder: parec on orvel.monitor gave no data; offset not measured\n");
    const auto sampled = play_and_sample(recorder, play_for, realtime, trace);
    recorder.stop();
    if (!sampled) return 1;
    // Written however the run ends below.
    struct WriteTrace {
        const Trace& trace;
        const std::string& path;
        ~WriteTrace() {
            if (!path.empty()) trace.write(path);
        }
    } write_trace{trace, trace_path};

    const Stats jitter = stats_of(sampled->steps);
    fmt::print("jitter of (Δposition − Δwall) over {} frames: RMS {:.4f} ms, 99th percentile {:.4f} ms, "
               "worst {:.4f} ms, mean {:+.4f} ms\n",
               sampled->steps.size(), jitter.rms, jitter.p99, jitter.worst, jitter.mean);
    benchmark::AddCustomContext("jitter_rms_ms", fmt::format("{:.4f}", jitter.rms));
    benchmark::AddCustomContext("jitter_p99_ms", fmt::format("{:.4f}", jitter.p99));
    benchmark::AddCustomContext("jitter_worst_ms", fmt::format("{:.4f}", jitter.worst));
    const Stats lag = stats_of(sampled->lags);
    fmt::print("wall time since play() minus position: median {:.2f} ms (from {:.2f} to {:.2f} ms)\n", lag.median,
               lag.low, lag.high);
    if (!recording) return 0;
    const auto glitches = report_offset(recorder, play_for, trace);
    if (glitches.empty()) return 0;
    // The position follows the sound through a glitch, so its steps jump
    // there too; apart from them the figures show the clock itself.
    std::vector<double> away;
    for (std::size_t i = 0; i < sampled->steps.size(); ++i) {
        const auto at = sampled->step_at[i];
        const bool near = std::any_of(glitches.begin(), glitches.end(),
                                      [&](Clock::time_point g) { return at > g - 150ms && at < g + 150ms; });
        if (!near) away.push_back(sampled->steps[i]);
    }
    const Stats calm = stats_of(away);
    fmt::print("jitter over the {} frames more than 150 ms from a glitch: RMS {:.4f} ms, 99th percentile {:.4f} ms, "
               "worst {:.4f} ms\n",
               away.size(), calm.rms, calm.p99, calm.worst);
    return 0;
}

void BM_PlaybackClockRead(benchmark::State& state) {
    orvel::audio::PlaybackClock clock({std::chrono::seconds{107}, 20ms});
    std::mutex mutex;
    auto at = Clock::now();
    const auto window = orvel::audio::PlaybackClock::start_window;
    clock.report(1ms, at);
    clock.report(1ms + window, at + window);
    for (auto _ : state) {
        const std::scoped_lock lock(mutex);
        benchmark::DoNotOptimize(clock.position(Clock::now()));
    }
}
BENCHMARK(BM_PlaybackClockRead);

class Silence final : public orvel::audio::MixerSource {
public:
    explicit Silence(orvel::audio::SourceFormat format) : format_(format) {}
    [[nodiscard]] orvel::audio::SourceFormat format() const noexcept override { return format_; }
    std::size_t read(std::span<float> out) override {
        std::fill(out.begin(), out.end(), 0.25f);
        return out.size() / format_.channels;
    }
    void heard(std::chrono::nanoseconds, bool, Clock::time_point) override {}

private:
    orvel::audio::SourceFormat format_;
};

// One 5 ms step of output from a source at another rate.
void BM_ConvertStep(benchmark::State& state) {
    Silence source({static_cast<unsigned>(state.range(0)), 2});
    orvel::audio::AudioConverter converter(source.format(), kRate, kChannels);
    std::vector<float> out(240 * kChannels);
    for (auto _ : state) benchmark::DoNotOptimize(converter.pull(source, out));
}
BENCHMARK(BM_ConvertStep)->Arg(48000)->Arg(44100);

} // namespace

int main(int argc, char** argv) {
    std::chrono::seconds play_for{15};
    std::string trace_path;
    int recorder_latency_ms = 1;
    bool realtime = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--play-seconds=", 15) == 0) play_for = std::chrono::seconds{std::atoi(argv[i] + 15)};
        if (std::strncmp(argv[i], "--trace=", 8) == 0) trace_path = argv[i] + 8;
        if (std::strncmp(argv[i], "--recorder-latency-ms=", 22) == 0) recorder_latency_ms = std::atoi(argv[i] + 22);
        if (std::strcmp(argv[i], "--normal-priority") == 0) realtime = false;
    }
    const int status = measure_playback(play_for, recorder_latency_ms, realtime, trace_path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
