/*
 * Renders a capture offline. open() checks and prepares every destination, then makes the hidden
 * context and the framebuffer, and only then builds the session. run() steps through the planned
 * range one frame at a time: it draws and reads back the frames the plan lists and only simulates
 * the rest. The read-back passes pixels to `sink_`, which gives them to each destination the frame
 * is meant for. The first failure is kept in `failed_`, whether it comes from a destination, the
 * read-back or the GL context, and it stops the loop. After a clean run every destination is
 * finished and then committed.
 */
#include "capture/session.hpp"

#include "capture/command.hpp"
#include "core/fatal.hpp"
#include "core/interrupt.hpp"
#include "core/trace.hpp"
#include "main/assets.hpp"
#include "main/frame_loop.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace orvel::capture {

namespace {

using Clock = std::chrono::steady_clock;

// Two buffers: the GPU draws frame n + 1 while frame n is copied. A third
// held another frame (8 MB at 1080p) and gained no speed, the GPU having
// long finished frame n by then.
constexpr std::size_t readback_depth = 2;

// The clock Progress reads its times from.
double steady_seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) != 0; }

} // namespace

// A failed check returns before any destination is prepared. Any early return drops the
// destinations made so far, and per Destination's design they keep nothing.
std::expected<std::unique_ptr<CaptureSession>, CaptureFailure> CaptureSession::open(const CaptureOptions& options) {
    FramePlan plan = plan_frames(options);
    Destinations destinations = make_destinations(options, plan);
    for (const auto& destination : destinations) {
        if (auto checked = destination->check(); !checked) return std::unexpected(std::move(checked.error()));
    }
    for (const auto& destination : destinations) {
        if (auto prepared = destination->prepare(); !prepared) return std::unexpected(std::move(prepared.error()));
    }
    auto context = HiddenContext::create(options.gl_debug);
    if (!context) return std::unexpected(CaptureFailure{context.error()});
    auto framebuffer = opengl::Framebuffer::create(options.width, options.height);
    if (!framebuffer) return std::unexpected(CaptureFailure{framebuffer.error()});
    // Bound before the session is built, so drawing from here on goes into it.
    framebuffer->bind();
    std::unique_ptr<CaptureSession> session(new CaptureSession(options, std::move(plan), std::move(destinations),
                                                               std::move(*context), std::move(*framebuffer)));
    // With --gl-debug, the first error the driver reports ends the capture;
    // the setup is checked here, each frame as it is drawn.
    if (const auto gl_error = session->context_.first_gl_error()) {
        return std::unexpected(CaptureFailure{std::string(*gl_error)});
    }
    return session;
}

// Members are initialised in declaration order: `random_` comes before `demo_`, which draws from
// it, and `plan_` comes before `sources_` and `next_drawn_`, which read the member `plan_`, not
// the moved-from parameter.
CaptureSession::CaptureSession(const CaptureOptions& options, FramePlan plan, Destinations destinations,
                               HiddenContext context, opengl::Framebuffer framebuffer)
    : options_(options), plan_(std::move(plan)), destinations_(std::move(destinations)), context_(std::move(context)),
      framebuffer_(std::move(framebuffer)), random_(options.seed),
      demo_(main::Demo::create(
          main::embedded_assets(), options.width, options.height, [](std::string_view) {}, random_)),
      readback_(options.width, options.height, readback_depth),
      sources_(plan_.grid, window::FramebufferSize{options.width, options.height},
               [] { return interrupt::noted() != 0; }),
      next_drawn_(plan_.drawn.begin()) {
    // Counts only drawn frames; with --quiet there is no progress display.
    if (!options.quiet) progress_.emplace(plan_.drawn.size(), stderr_is_terminal(), stderr, steady_seconds);
    // Called by the read-back once a frame's pixels arrive. After a failure later frames are
    // ignored; within one frame, the first destination that refuses it stops the rest.
    sink_ = [this](const PlannedFrame& planned, std::span<const std::byte> pixels) {
        if (failed_) return;
        // A single FramePixels is shared by all the destinations of one frame.
        FramePixels frame(GlFrame(pixels, options_.width, options_.height));
        for (const std::size_t to : planned.destinations) {
            if (auto taken = destinations_[to]->take(planned.index, frame); !taken) {
                failed_ = std::move(taken.error());
                break;
            }
        }
        if (progress_) progress_->frame_done();
    };
}

CaptureSession::~CaptureSession() = default;

void CaptureSession::read_back_drawn() {
    const trace::Span span("orvel", "read_back");
    // `next_drawn_` advances even on failure; the loop then stops because `failed_` is set.
    if (auto pushed = readback_.push(*next_drawn_, sink_); !pushed) failed_ = CaptureFailure{pushed.error()};
    ++next_drawn_;
}

void CaptureSession::note_gl_error() {
    // Only the first failure is kept; later ones never overwrite it.
    if (const auto gl_error = context_.first_gl_error(); gl_error && !failed_) {
        failed_ = CaptureFailure{std::string(*gl_error)};
    }
}

CaptureFailure CaptureSession::while_drawing(CaptureFailure failure) const {
    // A newline is needed first only if a progress line is standing on a terminal.
    failure.after_progress_line = progress_.has_value() && stderr_is_terminal();
    return failure;
}

std::vector<std::string> CaptureSession::paths() const {
    std::vector<std::string> paths;
    for (const auto& destination : destinations_) {
        // Several destinations may share one path; the linear search keeps the first occurrence
        // and its order.
        if (std::ranges::find(paths, destination->path()) == paths.end()) paths.push_back(destination->path());
    }
    return paths;
}

std::expected<std::vector<std::string>, CaptureFailure> CaptureSession::run() {
    for (const auto& destination : destinations_) destination->start();
    main::FrameClock clock;
    // `sources_` reports that it should close once an interruption is noted, so a Ctrl-C stops the
    // loop after the current frame.
    for (std::int64_t frame = plan_.first; frame < plan_.end() && !failed_ && !sources_.should_close(); ++frame) {
        sources_.at(frame);
        // `plan_.drawn` must be in ascending index order and lie within the range; otherwise
        // `next_drawn_` stops matching and every later frame is only simulated.
        if (next_drawn_ != plan_.drawn.end() && next_drawn_->index == frame) {
            for (const std::size_t to : next_drawn_->destinations) destinations_[to]->begin(frame);
            (void)main::run_pass(sources_, demo_, clock);
            read_back_drawn();
        } else {
            (void)main::simulate_pass(sources_, demo_, clock);
        }
        // Checked after every frame, drawn or simulated, so a driver error ends the capture at the
        // frame that caused it.
        note_gl_error();
    }
    if (!failed_ && interrupt::noted() == 0) {
        // Delivers the frames still in flight, up to readback_depth of them. This is skipped after
        // a failure or an interruption, since nothing will be kept then.
        if (auto drained = readback_.drain(sink_); !drained) failed_ = CaptureFailure{drained.error()};
        note_gl_error();
    }
    // The interruption is checked first, so its message wins over a failure it may have caused.
    if (interrupt::noted() != 0) return std::unexpected(while_drawing(CaptureFailure{"interrupted; nothing was kept"}));
    if (failed_) return std::unexpected(while_drawing(std::move(*failed_)));
    if (progress_) progress_->finish();

    // Every destination is finished before any is committed, so a failed finish leaves no output
    // in place.
    for (const auto& destination : destinations_) {
        if (auto finished = destination->finish(); !finished) return std::unexpected(std::move(finished.error()));
    }
    // Finishing the video can take a while: an interruption meanwhile still
    // leaves nothing behind.
    if (interrupt::noted() != 0) return std::unexpected(CaptureFailure{"interrupted; nothing was kept"});
    for (const auto& destination : destinations_) {
        if (auto committed = destination->commit(); !committed) return std::unexpected(std::move(committed.error()));
    }
    return paths();
}

namespace {

// Runs a whole capture; reports on standard error (and with
// options.print_outputs, each path written on standard output) and returns
// the exit status. After an interruption the process wrapper lets the signal
// end the process.
int run_capture(const CaptureOptions& options) {
    // The session is let go, and with it everything not kept, before the
    // reason is told.
    const auto written = [&]() -> std::expected<std::vector<std::string>, CaptureFailure> {
        auto session = CaptureSession::open(options);
        if (!session) return std::unexpected(std::move(session.error()));
        // The session is destroyed when the lambda returns, before anything is printed.
        return (*session)->run();
    }();
    if (!written) {
        // The leading newline ends a progress line that is still open.
        fmt::print(stderr, "{}orvel-capture: {}\n", written.error().after_progress_line ? "\n" : "",
                   written.error().message);
        return written.error().status;
    }
    if (options.print_outputs) {
        for (const std::string& path : *written) {
            std::error_code error;
            // weakly_canonical makes the path absolute even where part of it is missing; if it
            // fails, the path is printed as given.
            const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
            fmt::print("{}\n", error ? path : full.string());
        }
    }
    return exit_success;
}

} // namespace

int run_command(std::span<const std::string_view> arguments) {
    // A vanished encoder must show up as a failed write, not end the capture.
    std::signal(SIGPIPE, SIG_IGN);

    // A usage error exits with exit_usage before anything is created.
    const auto options = parse_options(arguments);
    if (!options) {
        fmt::print(stderr, "{}\n(orvel-capture --help lists the options)\n", options.error());
        return exit_usage;
    }
    // --help wins over --version, and both win over a capture.
    if (options->help) {
        fmt::print("{}", usage());
        return exit_success;
    }
    if (options->version) {
        fmt::print("{}", version_line());
        return exit_success;
    }
    return run_capture(*options);
}

} // namespace orvel::capture
