// Counts the heap allocations the audio output's thread makes while the
// embedded track plays: the thread must not allocate once it has started, so
// that a busy allocator (a lock held by another thread, a page fault in a
// fresh arena) never delays the next write to the device.
//
// Plays on ALSA's default device when there is one (run inside the virtual
// desktop: scripts/vdesk -- build/release/bench/audio_thread_alloc), otherwise
// on a device that consumes audio at the real rate. The device is wrapped in
// one that, on each call from the output thread, reads that thread's own
// counters: operator new (tests/alloc), and every malloc-family call, which
// also sees the decoder's and the sound libraries' own allocations.
//
//   audio_thread_alloc [--seconds=N] [--fake] [--trace] [--json FILE]
//
// --json FILE writes the figures to FILE as one JSON object as well.
// --trace prints the call stack of each allocation after the start (up to 1000).
// Allocations made inside the sound server's client libraries (libpulse behind
// ALSA's plugin, which keeps its own free lists and tops them up now and then)
// are counted apart from the rest.
#include "allocation_counter.hpp"
#include "audio/audio.hpp"
#include "audio/pcm_device.hpp"
#include "audio/pcm_device_alsa.hpp"
#include "core/json_writer.hpp"
#include "main/assets.hpp"

#include <fmt/core.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>
#include <string_view>
#include <thread>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* memory);
}

namespace {

constinit thread_local std::uint64_t heap_calls = 0;
// Of those made once the output thread has started, the ones made inside the
// sound server's client libraries (reached through ALSA's plugin).
constinit thread_local std::uint64_t sound_library_calls = 0;
// Set on the output thread once it has started.
constinit thread_local bool started = false;
constinit thread_local bool in_hook = false;
bool trace = false;
std::atomic<int> traces_left{1000};

bool inside_sound_library(void* const* frames, int depth) noexcept {
    for (int i = 0; i < depth; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
        const std::string_view object(info.dli_fname);
        if (object.find("libpulse") != std::string_view::npos || object.find("libasound") != std::string_view::npos)
            return true;
    }
    return false;
}

void count_heap_call() noexcept {
    ++heap_calls;
    if (!started || in_hook) return;
    in_hook = true;
    void* frames[48];
    const int depth = backtrace(frames, 48);
    if (inside_sound_library(frames, depth)) ++sound_library_calls;
    if (trace && traces_left.fetch_sub(1, std::memory_order_relaxed) > 0) {
        constexpr std::string_view rule = "---- allocation on the output thread\n";
        [[maybe_unused]] const auto written = write(STDERR_FILENO, rule.data(), rule.size());
        backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    }
    in_hook = false;
}

} // namespace

// Every allocating entry of the C library, counted and passed on to its own.
extern "C" {
void* malloc(std::size_t size) noexcept {
    count_heap_call();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    count_heap_call();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) noexcept {
    count_heap_call();
    return __libc_realloc(memory, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count_heap_call();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count_heap_call();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
    count_heap_call();
    *memory = __libc_memalign(alignment, size);
    return *memory != nullptr ? 0 : ENOMEM;
}
void* valloc(std::size_t size) noexcept {
    count_heap_call();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) noexcept {
    count_heap_call();
    return __libc_pvalloc(size);
}
void free(void* memory) noexcept { __libc_free(memory); }
}

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvel::audio::PcmDevice;
using orvel::audio::PcmFailure;
using orvel::audio::PcmFormat;
using orvel::audio::PcmRecovery;
using orvel::audio::PcmTiming;

// The output thread's counts, as it last published them.
struct Counts {
    std::atomic<std::uint64_t> news{0};
    std::atomic<std::uint64_t> heap{0};
    std::atomic<std::uint64_t> sound_library{0};
    std::atomic<bool> started{false};
    std::atomic<std::uint64_t> news_at_start{0};
    std::atomic<std::uint64_t> heap_at_start{0};
};

// Passes every call on to the device it wraps; on each call from the output
// thread publishes that thread's counters. The first call comes once the
// music is attached, after the thread has set itself up: that is the start.
class CountingDevice final : public PcmDevice {
public:
    CountingDevice(std::unique_ptr<PcmDevice> inner, Counts& counts) : inner_(std::move(inner)), counts_(counts) {}

    [[nodiscard]] PcmFormat format() const noexcept override { return inner_->format(); }
    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        publish();
        return inner_->wait_writable(timeout);
    }
    std::expected<std::size_t, PcmFailure> write(std::span<const float> interleaved) override {
        publish();
        return inner_->write(interleaved);
    }
    std::expected<PcmTiming, PcmFailure> timing() override {
        publish();
        return inner_->timing();
    }
    PcmRecovery recover(PcmFailure failure) override { return inner_->recover(failure); }
    void drop() noexcept override { inner_->drop(); }
    [[nodiscard]] std::string_view describe(PcmFailure failure) const noexcept override {
        return inner_->describe(failure);
    }

private:
    void publish() noexcept {
        const std::uint64_t news = orvel::testing::allocations_on_this_thread();
        if (!counts_.started.load(std::memory_order_relaxed)) {
            counts_.news_at_start.store(news, std::memory_order_relaxed);
            counts_.heap_at_start.store(heap_calls, std::memory_order_relaxed);
            counts_.started.store(true, std::memory_order_release);
            started = true;
        }
        counts_.news.store(news, std::memory_order_relaxed);
        counts_.heap.store(heap_calls, std::memory_order_relaxed);
        counts_.sound_library.store(sound_library_calls, std::memory_order_relaxed);
    }

    std::unique_ptr<PcmDevice> inner_;
    Counts& counts_;
};

// Consumes audio at the real rate, with a 100 ms buffer in 10 ms periods.
class PacedDevice final : public PcmDevice {
public:
    [[nodiscard]] PcmFormat format() const noexcept override { return {48000, 2, 480, 4800}; }
    std::expected<std::size_t, PcmFailure> wait_writable(std::chrono::milliseconds timeout) override {
        const auto until = Clock::now() + timeout;
        while (room() < 480 && Clock::now() < until) std::this_thread::sleep_for(1ms);
        return room();
    }
    std::expected<std::size_t, PcmFailure> write(std::span<const float> interleaved) override {
        const std::size_t frames = std::min(interleaved.size() / 2, room());
        written_ += static_cast<std::int64_t>(frames);
        return frames;
    }
    std::expected<PcmTiming, PcmFailure> timing() override {
        const auto now = Clock::now();
        return PcmTiming{written_ - played(now), now};
    }
    PcmRecovery recover(PcmFailure) override { return PcmRecovery::Resumed; }
    void drop() noexcept override {}

private:
    std::int64_t played(Clock::time_point now) const {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
        return std::min<std::int64_t>(written_, elapsed * 48000 / 1'000'000);
    }
    std::size_t room() const { return static_cast<std::size_t>(4800 - (written_ - played(Clock::now()))); }

    Clock::time_point start_ = Clock::now();
    std::int64_t written_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    bool fake = false;
    const char* json_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--seconds="))
            seconds = std::atoi(argv[i] + 10);
        else if (arg == "--fake")
            fake = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--json" && i + 1 < argc)
            json_path = argv[++i];
        else {
            fmt::print(stderr, "usage: audio_thread_alloc [--seconds=N] [--fake] [--trace] [--json FILE]\n");
            return 2;
        }
    }

    // The first stack walk loads its unwinder: not on the output thread.
    void* warm[4];
    backtrace(warm, 4);

    std::unique_ptr<PcmDevice> device;
    std::string_view used = "a device paced by the clock (no sound server)";
    if (!fake) {
        auto alsa = orvel::audio::open_alsa_device("default");
        if (alsa) {
            device = std::move(*alsa);
            used = "ALSA default";
        } else {
            fmt::print("{}; playing on a paced device instead\n", alsa.error().text());
        }
    }
    if (!device) device = std::make_unique<PacedDevice>();

    Counts counts;
    auto output = orvel::audio::AudioOutput::open_with(std::make_unique<CountingDevice>(std::move(device), counts));
    if (!output) {
        fmt::print(stderr, "{}\n", output.error().text());
        return 1;
    }
    {
        auto player = orvel::audio::MusicPlayer::play(*output, orvel::main::assets::music());
        if (!player) {
            fmt::print(stderr, "{}\n", player.error().text());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds{seconds});
        if (auto lost = output->lost()) {
            fmt::print(stderr, "{}\n", lost->text());
            return 1;
        }
        if (!counts.started.load(std::memory_order_acquire)) {
            fmt::print(stderr, "the output thread never started playing\n");
            return 1;
        }
        const auto news_start = counts.news_at_start.load();
        const auto heap_start = counts.heap_at_start.load();
        const PcmFormat format = output->format();
        fmt::print("device: {} ({} Hz, {} channels, buffer {} frames in periods of {})\n", used, format.rate,
                   format.channels, format.buffer_frames, format.period_frames);
        fmt::print("{} s of the track played, {} underruns\n", seconds, output->underruns());
        fmt::print("output thread, while setting up:    {} operator new, {} malloc-family calls\n", news_start,
                   heap_start);
        const auto heap = counts.heap.load() - heap_start;
        const auto sound_library = counts.sound_library.load();
        fmt::print("output thread, once started:        {} operator new, {} malloc-family calls\n",
                   counts.news.load() - news_start, heap);
        fmt::print("  of those, inside the sound server's client libraries: {}; elsewhere (our code, the decoder): "
                   "{}\n",
                   sound_library, heap - sound_library);
        if (json_path != nullptr) {
            std::FILE* json = std::fopen(json_path, "w");
            if (json == nullptr) {
                fmt::print(stderr, "audio_thread_alloc: cannot write {}\n", json_path);
                return 1;
            }
            orvel::json::Writer figures;
            figures.begin_object().key("device").value(used).key("seconds_played").value(seconds);
            figures.key("underruns").value(output->underruns());
            figures.key("setting_up").begin_object().key("operator_new").value(news_start);
            figures.key("malloc").value(heap_start).end_object();
            figures.key("once_started").begin_object().key("operator_new").value(counts.news.load() - news_start);
            figures.key("malloc").value(heap).key("malloc_in_sound_library").value(sound_library);
            figures.key("malloc_elsewhere").value(heap - sound_library).end_object();
            figures.end_object();
            fmt::print(json, "{}\n", figures.text());
            if (std::fclose(json) != 0) {
                fmt::print(stderr, "audio_thread_alloc: cannot write {}\n", json_path);
                return 1;
            }
        }
    }
    return 0;
}
