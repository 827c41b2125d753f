#pragma once

#include "capture/destination.hpp"

#include <expected>
#include <memory>
#include <string>

// The kinds of destination, which make_destinations chooses between.
namespace orvel::capture {

// OUTPUT: an MP4 file through the encoder, or a new directory of PNG frames.
[[nodiscard]] std::unique_ptr<Destination> video_file(std::string path, const CaptureOptions& options,
                                                      const FramePlan& plan);
[[nodiscard]] std::unique_ptr<Destination> png_frames(std::string path, const CaptureOptions& options,
                                                      const FramePlan& plan);

[[nodiscard]] std::unique_ptr<Destination> still_file(std::string path);
[[nodiscard]] std::unique_ptr<Destination> contact_sheet_file(std::string path, const FramePlan& plan);
[[nodiscard]] std::unique_ptr<Destination> trace_file(std::string path, const FramePlan& plan);

// A path is usable when its directory exists and takes new files.
[[nodiscard]] std::expected<void, CaptureFailure> writable(const std::string& path);

} // namespace orvel::capture
