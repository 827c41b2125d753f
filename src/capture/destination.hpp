#pragma once

#include "capture/capture_failure.hpp"
#include "capture/frame_plan.hpp"
#include "capture/gl_frame.hpp"
#include "capture/options.hpp"
#include "capture/rgba_image.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvel::capture {

// A drawn frame on its way to its destinations: the pixels as read back,
// and the upright, opaque picture made from them once, when one first asks.
class FramePixels {
public:
    explicit FramePixels(const GlFrame& frame) : frame_(frame) {}

    [[nodiscard]] const GlFrame& read_back() const noexcept { return frame_; }
    [[nodiscard]] const RgbaImage& picture() {
        if (!picture_) picture_ = opaque_image(frame_);
        return *picture_;
    }

private:
    GlFrame frame_;
    std::optional<RgbaImage> picture_;
};

// One place a capture's frames go: the video, the PNG directory, a still,
// the contact sheet or the trace. The session calls each stage on every
// destination in the plan's order, and hands a drawn frame to the ones its
// planned frame lists. A destination owns what it writes: until commit()
// succeeds, letting it go stops what it started and removes its scratch
// files and whatever it wrote.
class Destination {
public:
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    virtual ~Destination() = default;

    // As the command line gave it, and as --print-outputs prints it.
    [[nodiscard]] const std::string& path() const noexcept { return path_; }

    // Refuses what cannot be written before anything is made: every
    // destination is checked before the first one is prepared.
    [[nodiscard]] virtual std::expected<void, CaptureFailure> check() const { return {}; }
    // Makes the scratch files and starts what writes them.
    [[nodiscard]] virtual std::expected<void, CaptureFailure> prepare() { return {}; }
    // The set-up is done; the first frame runs next.
    virtual void start() {}
    // One of its frames is about to be drawn.
    virtual void begin([[maybe_unused]] std::int64_t frame) noexcept {}
    // One of its frames is back from the GPU.
    [[nodiscard]] virtual std::expected<void, CaptureFailure> take([[maybe_unused]] std::int64_t frame,
                                                                   [[maybe_unused]] FramePixels& pixels) {
        return {};
    }
    // Every frame is drawn and taken: writes what comes last.
    [[nodiscard]] virtual std::expected<void, CaptureFailure> finish() { return {}; }
    // Keeps what was written, in place.
    [[nodiscard]] virtual std::expected<void, CaptureFailure> commit() = 0;

protected:
    explicit Destination(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

// The plan's destinations, in its order; none checked or prepared yet.
[[nodiscard]] std::vector<std::unique_ptr<Destination>> make_destinations(const CaptureOptions& options,
                                                                          const FramePlan& plan);

} // namespace orvel::capture
