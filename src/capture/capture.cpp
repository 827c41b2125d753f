#include "capture/capture.hpp"

#include "capture/hidden_context.hpp"
#include "capture/outputs.hpp"
#include "capture/progress.hpp"
#include "capture/readback.hpp"
#include "capture/trace_json.hpp"
#include "core/fatal.hpp"
#include "core/interrupt.hpp"
#include "core/trace.hpp"
#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "main/sections.hpp"
#include "opengl/framebuffer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>

namespace orvel::capture {

namespace {

using Clock = std::chrono::steady_clock;

// Two buffers: the GPU draws frame n + 1 while frame n is copied. A third
// held another frame (8 MB at 1080p) and gained no speed, the GPU having
// long finished frame n by then.
constexpr std::size_t readback_depth = 2;

// The synthetic clock: frame k's music time, and as its delta the step from
// the frame before, so a frame advances one frame (to the nanosecond).
class SyntheticSources final : public main::FrameSources {
public:
    SyntheticSources(const FramePlan& plan, std::uint32_t width, std::uint32_t height)
        : plan_(plan), size_{width, height} {}

    void at(std::int64_t frame) noexcept { frame_ = frame; }
    void on_swap(std::function<void()> swap) { swap_ = std::move(swap); }

    bool should_close() override { return interrupt::noted() != 0; }
    void poll_events() override {}
    // The first frame's delta is its own music time (0 on a grid from 0) and
    // every later one the step to it, so the deltas add up to the music time
    // at any frame rate and anything turned by them stands where the music
    // says.
    main::SourceTime read_time() override {
        const std::chrono::nanoseconds music = music_ns();
        return {music, music - std::exchange(previous_music_, music)};
    }
    void swap_buffers() override {
        if (swap_) swap_();
    }
    window::FramebufferSize framebuffer_size() override { return size_; }

private:
    [[nodiscard]] std::chrono::nanoseconds music_ns() const noexcept {
        return std::chrono::nanoseconds(std::max<std::int64_t>(0, plan_.music_ns(frame_)));
    }

    const FramePlan& plan_;
    window::FramebufferSize size_;
    std::chrono::nanoseconds previous_music_{0};
    std::int64_t frame_ = 0;
    std::function<void()> swap_;
};

double steady_seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The recorder is the span collector only while it lives.
class CollectorGuard {
public:
    explicit CollectorGuard(trace::Collector* collector) : previous_(trace::set_collector(collector)) {}
    ~CollectorGuard() { (void)trace::set_collector(previous_); }
    CollectorGuard(const CollectorGuard&) = delete;
    CollectorGuard& operator=(const CollectorGuard&) = delete;

private:
    trace::Collector* previous_;
};

} // namespace

std::int64_t FramePlan::span_ns(std::int64_t frames) const noexcept {
    constexpr std::int64_t second = 1'000'000'000;
    const std::int64_t scaled = frames * second;
    const std::int64_t rate = fps;
    std::int64_t whole = scaled / rate;
    const std::int64_t rest = scaled % rate;
    if (2 * (rest < 0 ? -rest : rest) >= rate) whole += scaled < 0 ? -1 : 1;
    return whole;
}

std::int64_t FramePlan::frame_at(double seconds) const noexcept {
    const double from = static_cast<double>(from_ns) * 1e-9;
    return std::max<std::int64_t>(first, std::llround((seconds - from) * static_cast<double>(fps)));
}

std::vector<double> contact_sheet_times() {
    using main::SectionId;
    // At least one tile a section, two in the long ones, each inside its own.
    static constexpr std::array<std::pair<SectionId, double>, 8> tiles{{{SectionId::two_flamingos, 5.0},
                                                                        {SectionId::two_flamingos, 14.0},
                                                                        {SectionId::row, 24.0},
                                                                        {SectionId::rings, 40.0},
                                                                        {SectionId::jumps, 66.0},
                                                                        {SectionId::jumps, 80.0},
                                                                        {SectionId::lone_flamingo, 93.0},
                                                                        {SectionId::fade, 98.0}}};
    static_assert(std::ranges::all_of(tiles, [](const auto& tile) {
        const main::Section& in = main::section(tile.first);
        return tile.second >= in.from_seconds() && tile.second < in.to_seconds();
    }));
    static_assert(std::ranges::all_of(main::sections, [](const main::Section& section) {
        return std::ranges::any_of(tiles, [&](const auto& tile) { return tile.first == section.id; });
    }));
    std::vector<double> times;
    for (const auto& [section, seconds] : tiles) times.push_back(seconds);
    return times;
}

FramePlan plan_frames(const CaptureOptions& options) {
    FramePlan plan;
    plan.from_ns = std::llround(options.from * 1e9);
    plan.fps = options.fps;
    // The earliest frame at or after music time 0.
    plan.first = -(plan.from_ns * plan.fps / 1'000'000'000);
    std::set<std::int64_t> drawn;
    if (options.output) {
        plan.video_frames = std::llround((options.to - options.from) * options.fps);
        for (std::int64_t k = 0; k < plan.video_frames; ++k) drawn.insert(k);
    }
    for (const Still& still : options.stills) drawn.insert(plan.frame_at(still.seconds));
    if (options.contact_sheet) {
        for (const double t : contact_sheet_times()) drawn.insert(plan.frame_at(t));
    }
    plan.drawn.assign(drawn.begin(), drawn.end());
    return plan;
}

int run_capture(const CaptureOptions& options) {
    const FramePlan plan = plan_frames(options);
    auto outputs = Outputs::prepare(options, plan);
    if (!outputs) {
        fmt::print(stderr, "{}\n", outputs.error().message);
        return outputs.error().status;
    }

    auto context = HiddenContext::create(options.gl_debug);
    if (!context) {
        fmt::print(stderr, "orvel-capture: {}\n", context.error());
        return exit_failure;
    }
    auto framebuffer = opengl::Framebuffer::create(options.width, options.height);
    if (!framebuffer) {
        fmt::print(stderr, "orvel-capture: {}\n", framebuffer.error());
        return exit_failure;
    }
    framebuffer->bind();

    main::SeededBits random(options.seed);
    main::Demo demo = main::Demo::create(
        main::embedded_assets(), options.width, options.height, [](std::string_view) {}, random);
    // With --gl-debug, the first error the driver reports ends the capture;
    // the setup above is checked here, each frame below as it is drawn.
    if (const auto gl_error = context->first_gl_error()) {
        fmt::print(stderr, "orvel-capture: {}\n", *gl_error);
        return exit_failure;
    }

    std::optional<TraceRecorder> recorder;
    std::optional<CollectorGuard> collecting;
    if (options.trace) {
        // Past its reserve the recorder drops events. A drawn frame records 19
        // today and a frame only simulated 4: room for several times that.
        const std::size_t drawn = plan.drawn.size();
        const std::size_t simulated =
            drawn == 0 ? 0 : static_cast<std::size_t>(plan.drawn.back() - plan.first + 1) - drawn;
        recorder.emplace(drawn * 64 + simulated * 16 + 1024);
        collecting.emplace(&*recorder);
    }

    Readback readback(options.width, options.height, readback_depth);
    std::optional<Progress> progress;
    if (!options.quiet) progress.emplace(plan.drawn.size(), ::isatty(STDERR_FILENO) != 0, stderr, steady_seconds);

    std::optional<std::string> failed;
    const Readback::Sink sink = [&](std::uint64_t frame, std::span<const std::byte> pixels) {
        if (failed) return;
        if (auto taken = outputs->take(static_cast<std::int64_t>(frame), pixels); !taken) failed = taken.error();
        if (progress) progress->frame_done();
    };

    SyntheticSources sources(plan, options.width, options.height);
    std::int64_t current = plan.first;
    sources.on_swap([&] {
        if (auto pushed = readback.push(static_cast<std::uint64_t>(current), sink); !pushed) failed = pushed.error();
    });

    main::FrameClock clock;
    const std::int64_t last = plan.drawn.empty() ? plan.first - 1 : plan.drawn.back();
    auto next_drawn = plan.drawn.begin();
    for (current = plan.first; current <= last && !failed && !sources.should_close(); ++current) {
        sources.at(current);
        if (next_drawn != plan.drawn.end() && *next_drawn == current) {
            // Numbered as the output's frames; frames only simulated are not marked.
            if (recorder && current >= 0) recorder->mark_frame(static_cast<std::uint64_t>(current));
            (void)main::run_pass(sources, demo, clock);
            ++next_drawn;
        } else {
            (void)main::simulate_pass(sources, demo, clock);
        }
        if (const auto gl_error = context->first_gl_error(); gl_error && !failed) failed = std::string(*gl_error);
    }
    if (!failed && interrupt::noted() == 0) {
        if (auto drained = readback.drain(sink); !drained) failed = drained.error();
        if (const auto gl_error = context->first_gl_error(); gl_error && !failed) failed = std::string(*gl_error);
    }
    collecting.reset();
    const bool stopped = interrupt::noted() != 0;
    if (progress && !failed && !stopped) progress->finish();
    // An updating progress line is still open on a terminal: end it first.
    const char* line_break = progress && ::isatty(STDERR_FILENO) != 0 && (failed || stopped) ? "\n" : "";

    if (stopped) {
        outputs->abandon();
        fmt::print(stderr, "{}orvel-capture: interrupted; nothing was kept\n", line_break);
        return exit_failure;
    }
    if (failed) {
        outputs->abandon();
        fmt::print(stderr, "{}orvel-capture: {}\n", line_break, *failed);
        return exit_failure;
    }
    if (recorder) {
        if (auto written = write_trace(*options.trace, *recorder); !written) {
            outputs->abandon();
            fmt::print(stderr, "orvel-capture: {}\n", written.error());
            return exit_failure;
        }
    }
    // Finishing the video can take a while: an interruption meanwhile still
    // leaves nothing behind.
    if (auto finished = outputs->finish(&interrupt::noted_flag()); !finished) {
        if (options.trace) std::remove(options.trace->c_str());
        fmt::print(stderr, "orvel-capture: {}\n", finished.error());
        return exit_failure;
    }
    return exit_success;
}

} // namespace orvel::capture
