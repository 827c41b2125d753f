#pragma once

#include "capture/capture_failure.hpp"
#include "capture/destination.hpp"
#include "capture/frame_plan.hpp"
#include "capture/hidden_context.hpp"
#include "capture/options.hpp"
#include "capture/progress.hpp"
#include "capture/readback.hpp"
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

// Everything one capture holds, made in this order and let go in reverse:
// the destinations (every one checked before any is prepared, so a bad one
// is refused before anything is made or drawn), the context, the framebuffer
// and the demo drawn into it, the read-back and the progress display.
// Letting a session go before it has finished keeps nothing.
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
    using Destinations = std::vector<std::unique_ptr<Destination>>;

    CaptureSession(const CaptureOptions& options, FramePlan plan, Destinations destinations, HiddenContext context,
                   opengl::Framebuffer framebuffer);

    // The frame just drawn starts on its way back from the GPU; the read-back
    // hands earlier ones to `sink_` as they arrive.
    void read_back_drawn();
    void note_gl_error();
    // A failure while the progress line may still be open.
    [[nodiscard]] CaptureFailure while_drawing(CaptureFailure failure) const;
    // Each destination's path once, in the plan's order.
    [[nodiscard]] std::vector<std::string> paths() const;

    const CaptureOptions& options_;
    FramePlan plan_;
    Destinations destinations_;
    HiddenContext context_;
    opengl::Framebuffer framebuffer_;
    main::SeededBits random_; // outlives the demo, which draws from it
    main::Demo demo_;
    Readback readback_;
    Readback::Sink sink_;
    std::optional<Progress> progress_;
    main::GridSources sources_;
    std::vector<PlannedFrame>::const_iterator next_drawn_;
    std::optional<CaptureFailure> failed_;
};

} // namespace orvel::capture
