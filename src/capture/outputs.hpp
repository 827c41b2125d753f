#pragma once

#include "capture/capture.hpp"
#include "capture/contact_sheet.hpp"
#include "capture/encoder_process.hpp"
#include "capture/options.hpp"
#include "capture/rgba_image.hpp"
#include "capture/trace_json.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::capture {

struct OutputError {
    std::string message; // one line, "orvel-capture: ..."
    int status = exit_usage;
};

// Where the drawn frames go: the video (through the encoder) or the PNG
// directory, the stills and the contact sheet. The video and the directory
// are written beside OUTPUT under a scratch name and renamed onto it only
// when the whole capture has succeeded, so a failure or an interruption
// never leaves a half-written OUTPUT.
class Outputs {
public:
    // Checks every destination before anything is drawn: a missing or
    // read-only directory, an OUTPUT directory that is not empty, no
    // encoder on PATH. Starts the encoder for a video.
    [[nodiscard]] static std::expected<Outputs, OutputError> prepare(const CaptureOptions& options,
                                                                     const FramePlan& plan);

    Outputs(Outputs&& other) noexcept;
    Outputs& operator=(Outputs&&) = delete;
    ~Outputs();

    // Frame `frame`'s pixels, RGBA8 rows bottom to top, to wherever it goes.
    [[nodiscard]] std::expected<void, std::string> take(std::int64_t frame, std::span<const std::byte> pixels);

    // Ends the video, puts OUTPUT in place, writes the contact sheet. A
    // signal noted in `interrupted` by then abandons everything instead.
    [[nodiscard]] std::expected<void, std::string> finish(const std::atomic<int>* interrupted = nullptr);

    // Stops the encoder and removes every scratch file and every still
    // written so far: a capture that does not finish keeps nothing.
    void abandon() noexcept;

private:
    Outputs() = default;

    CaptureOptions options_;
    FramePlan plan_;
    std::optional<EncoderProcess> encoder_;
    std::vector<std::byte> encoder_frame_; // each video frame as the encoder reads it
    std::string scratch_output_;           // the video file or frame directory being written
    std::string scratch_music_;            // the track, for the encoder to read
    std::map<std::int64_t, std::vector<std::string>> stills_;
    std::map<std::int64_t, double> tile_times_;
    std::vector<Tile> tiles_;
    std::vector<std::string> stills_written_;
    bool done_ = false;
};

// Writes the recorded spans as trace-event JSON to `path`, whole or not at all.
[[nodiscard]] std::expected<void, std::string> write_trace(const std::string& path, const TraceRecorder& recorder);

// Pixels as GL reads them (rows bottom to top) turned into an opaque image
// with rows top to bottom.
[[nodiscard]] RgbaImage image_from_gl(std::span<const std::byte> pixels, std::uint32_t width, std::uint32_t height);

} // namespace orvel::capture
