#pragma once

#include "capture/exit_status.hpp"
#include "capture/frame_plan.hpp"
#include "capture/hidden_context.hpp"
#include "capture/options.hpp"
#include "capture/outputs.hpp"
#include "capture/progress.hpp"
#include "capture/readback.hpp"
#include "capture/trace_json.hpp"
#include "core/trace.hpp"
#include "main/demo.hpp"
#include "main/random.hpp"
#include "opengl/framebuffer.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The demo rendered frame-exact, offline: the same set-up, timeline and
// renderer as the live program, driven by a synthetic clock instead of the
// music player, so every frame is the one the demo would show at its music
// time, however long it takes to draw.
namespace orvel::capture {

class CollectorGuard;

// Why a capture ended without its outputs: one line, without the program's
// name, and the exit status.
struct CaptureFailure {
    std::string message;
    int status = exit_failure;
    bool after_progress_line = false; // an updating progress line is still open on the terminal
};

// Everything one capture holds, made in this order and let go in reverse:
// the outputs (which refuse a bad destination before anything is drawn),
// the context, the framebuffer and the demo drawn into it, the trace, the
// read-back and the progress display. Letting a session go before it has
// finished keeps nothing.
class CaptureSession {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<CaptureSession>, CaptureFailure>
    open(const CaptureOptions& options);

    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;
    ~CaptureSession();

    // Draws every planned frame and puts the outputs in place; the paths
    // written. Ctrl-C, a kill or a closed terminal noted meanwhile (see
    // main::run_process) end it early with nothing kept.
    [[nodiscard]] std::expected<std::vector<std::string>, CaptureFailure> run();

private:
    CaptureSession(const CaptureOptions& options, FramePlan plan, Outputs outputs, HiddenContext context,
                   opengl::Framebuffer framebuffer);

    // The frame just drawn starts on its way back from the GPU; the read-back
    // hands earlier ones to `sink_` as they arrive.
    void read_back_drawn();
    void note_gl_error();
    [[nodiscard]] CaptureFailure failure(std::string message) const;

    const CaptureOptions& options_;
    FramePlan plan_;
    Outputs outputs_;
    HiddenContext context_;
    opengl::Framebuffer framebuffer_;
    main::SeededBits random_; // outlives the demo, which draws from it
    main::Demo demo_;
    std::optional<TraceRecorder> recorder_;
    std::unique_ptr<CollectorGuard> collecting_;
    Readback readback_;
    Readback::Sink sink_;
    std::optional<Progress> progress_;
    main::GridSources sources_;
    std::vector<PlannedFrame>::const_iterator next_drawn_;
    std::optional<std::string> failed_;
};

// Runs a whole capture; reports on standard error (and with
// options.print_outputs, each path written on standard output) and returns
// the exit status. After an interruption the process wrapper lets the signal
// end the process.
[[nodiscard]] int run_capture(const CaptureOptions& options);

} // namespace orvel::capture
