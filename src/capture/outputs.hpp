#pragma once

#include "capture/contact_sheet.hpp"
#include "capture/encoder_process.hpp"
#include "capture/frame_plan.hpp"
#include "capture/gl_frame.hpp"
#include "capture/options.hpp"
#include "capture/scratch_file.hpp"

#include <atomic>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvel::capture {

struct OutputError {
    std::string message; // one line, without the program's name
    int status = exit_usage;
};

// Where the drawn frames go: the video (through the encoder) or the PNG
// directory, the stills and the contact sheet. The video and the directory
// are written under a scratch name and put in place only when the whole
// capture has succeeded; stills are written as their frames come and taken
// back if it does not. Until finish() succeeds, letting the outputs go stops
// the encoder and keeps nothing.
class Outputs {
public:
    // Checks every destination before anything is drawn: a missing or
    // read-only directory, an OUTPUT directory that is not empty, no
    // encoder on PATH. Starts the encoder for a video.
    [[nodiscard]] static std::expected<Outputs, OutputError> prepare(const CaptureOptions& options,
                                                                     const FramePlan& plan);

    Outputs(Outputs&&) noexcept = default;
    Outputs& operator=(Outputs&&) = delete;
    ~Outputs() = default;

    // A planned frame's pixels to each of its destinations.
    [[nodiscard]] std::expected<void, std::string> take(const PlannedFrame& frame, const GlFrame& pixels);

    // A file already written that goes with the outputs: taken back unless
    // they finish.
    void add_written(std::string path);

    // Ends the video, writes the contact sheet, puts OUTPUT in place. A
    // signal noted in `interrupted` by then keeps nothing instead.
    [[nodiscard]] std::expected<void, std::string> finish(const std::atomic<int>& interrupted);

    // Every path the capture writes, once: OUTPUT, the stills, the contact
    // sheet, then the files added.
    [[nodiscard]] const std::vector<std::string>& paths() const noexcept { return paths_; }

private:
    Outputs() = default;

    std::vector<std::string> paths_;
    std::optional<std::string> contact_sheet_;
    std::vector<Tile> tiles_;
    std::optional<ScratchFile> output_; // the video file or the frame directory being written
    std::optional<ScratchFile> music_;  // the track, for the encoder to read
    ProvisionalFiles written_;
    // Declared after the files it writes and reads: it is stopped first.
    std::optional<EncoderProcess> encoder_;
    std::vector<std::byte> encoder_frame_; // each video frame as the encoder reads it
};

} // namespace orvel::capture
