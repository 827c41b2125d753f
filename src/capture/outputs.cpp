/*
 * Outputs gathers every destination of one capture: an optional OUTPUT (video or PNG directory),
 * the stills, the contact sheet and any files added later. prepare() checks all paths before
 * anything is drawn, and for a video it writes the music track and starts the encoder. take()
 * routes each planned frame's pixels to the encoder or a PNG file, to its stills and to a
 * contact-sheet tile. finish() ends the encoder, writes the sheet, commits the scratch OUTPUT and
 * only then keeps the provisional files. If it fails or is never reached, written_ is not kept.
 */
#include "capture/outputs.hpp"

#include "capture/downscale.hpp"
#include "capture/encoder_arguments.hpp"
#include "capture/png_writer.hpp"
#include "capture/yuv420.hpp"
#include "main/assets.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvel::capture {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t contact_columns = 4;
// Tiles are at most this wide: eight of them make a sheet that fits a screen.
constexpr std::uint32_t tile_width = 480;
constexpr std::uint32_t contact_gap = 8;

// A bare name lives in the working directory: "out.mp4" gives "." and "clips/out.mp4" gives
// "clips".
std::string directory_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A destination is usable when its directory exists and takes new files.
std::optional<OutputError> unwritable(const std::string& path) {
    const std::string dir = directory_of(path);
    // Write permission lets new entries be created and search permission lets them be reached, so
    // both are required. errno from access() supplies the reason in the message.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return OutputError{fmt::format("cannot write {}: {}: {}", path, dir, std::strerror(errno)), exit_usage};
    }
    return std::nullopt;
}

// The track, beside the video, for the encoder to read.
std::expected<ScratchFile, OutputError> write_music(const std::string& video) {
    // Returned by value so prepare() can move it into music_ only once the write has succeeded; on
    // failure the status is exit_failure, not a usage error.
    ScratchFile music(video, ".ogg");
    std::FILE* file = std::fopen(music.path().c_str(), "wb");
    const auto bytes = main::assets::music();
    bool good = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    good = file != nullptr && std::fclose(file) == 0 && good;
    if (!good) return std::unexpected(OutputError{fmt::format("cannot write {}", music.path()), exit_failure});
    return music;
}

} // namespace

// Every path is checked before anything is written, in this order: OUTPUT's frame count, the
// stills, the contact sheet and trace, then OUTPUT's own kind.
std::expected<Outputs, OutputError> Outputs::prepare(const CaptureOptions& options, const FramePlan& plan) {
    Outputs outputs;
    std::optional<std::string> output = options.output;
    if (output) {
        // "frames/" names the directory "frames": without the slash its
        // scratch twin lands beside it, not inside it.
        while (output->size() > 1 && output->back() == '/') output->pop_back();
        // Runs after the slashes are stripped, so "frames///" and "frames" behave alike; "/" is
        // left as it is because the loop stops at one character.
        if (plan.video_frames <= 0) {
            return std::unexpected(
                OutputError{fmt::format("--from {} and --to {} are less than one frame apart at {} frames/s",
                                        options.from, options.to, options.fps),
                            exit_usage});
        }
        // Recorded first, so paths() lists OUTPUT before the stills and the sheet.
        outputs.paths_.push_back(*output);
    }
    for (const Still& still : options.stills) {
        if (auto error = unwritable(still.path)) return std::unexpected(*error);
        // Two stills aimed at the same file are checked twice but listed once.
        if (std::ranges::find(outputs.paths_, still.path) == outputs.paths_.end()) outputs.paths_.push_back(still.path);
    }
    // The trace path is only checked here; it does not enter paths_ at this point.
    for (const std::optional<std::string>* path : {&options.contact_sheet, &options.trace}) {
        if (*path) {
            if (auto error = unwritable(**path)) return std::unexpected(*error);
        }
    }
    if (options.contact_sheet) {
        outputs.contact_sheet_ = options.contact_sheet;
        outputs.paths_.push_back(*options.contact_sheet);
    }
    // With no OUTPUT there is no scratch file, encoder or track, and take() only serves stills and
    // tiles.
    if (!output) return outputs;

    if (output_kind(*output) == OutputKind::PngDirectory) {
        std::error_code error;
        // The same rule the PNG destination applies: a missing directory or an empty one is
        // accepted.
        if (fs::exists(*output, error) && (!fs::is_directory(*output, error) || !fs::is_empty(*output, error))) {
            return std::unexpected(OutputError{
                fmt::format("{} exists and is not an empty directory; frames go into a new or empty one", *output),
                exit_usage});
        }
        if (auto unusable = unwritable(*output)) return std::unexpected(*unusable);
        ScratchFile& directory = outputs.output_.emplace(*output);
        if (!fs::create_directory(directory.path(), error)) {
            return std::unexpected(
                OutputError{fmt::format("cannot write {}: {}", directory.path(), error.message()), exit_usage});
        }
        return outputs;
    }

    if (auto unusable = unwritable(*output)) return std::unexpected(*unusable);
    const std::optional<std::string> ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) {
        return std::unexpected(
            OutputError{"ffmpeg is not on PATH; install it (Debian: apt install ffmpeg, or scripts/install-deps), "
                        "or write PNG frames to a directory instead",
                        exit_failure});
    }
    // The track is written before the video's scratch file exists; if the write fails, only the
    // track's own ScratchFile is released.
    auto music = write_music(*output);
    if (!music) return std::unexpected(music.error());
    const ScratchFile& video = outputs.output_.emplace(*output, ".mp4");
    // Kept in music_ so the track's path stays valid while the encoder reads it.
    const ScratchFile& track = outputs.music_.emplace(std::move(*music));
    auto encoder = EncoderProcess::start(
        *ffmpeg, encoder_arguments(plan, options.width, options.height, track.path(), video.path()),
        encoder_environment());
    if (!encoder) return std::unexpected(OutputError{encoder.error(), exit_failure});
    outputs.encoder_.emplace(std::move(*encoder));
    // One buffer for the whole capture, refilled by each take().
    outputs.encoder_frame_.resize(yuv420_bytes(options.width, options.height));
    return outputs;
}

// A frame in OUTPUT goes to the encoder when one is running and otherwise becomes a numbered PNG.
// Stills and a tile can come from any planned frame.
std::expected<void, std::string> Outputs::take(const PlannedFrame& frame, const GlFrame& pixels) {
    if (frame.in_output && encoder_) {
        rgba_to_yuv420(pixels, encoder_frame_);
        if (auto written = encoder_->write(encoder_frame_); !written) return written;
    }
    const bool png_frame = frame.in_output && !encoder_;
    // Frames needed only by the video return here, before the cost of the opaque RGBA copy.
    if (!png_frame && frame.stills.empty() && !frame.tile) return {};

    // One conversion serves the PNG frame, every still and the tile.
    const RgbaImage image = opaque_image(pixels);
    if (png_frame) {
        const std::string path = fmt::format("{}/frame_{:06}.png", output_->path(), frame.index);
        if (auto written = write_png(path, image); !written) return written;
    }
    for (const std::string& path : frame.stills) {
        if (auto written = write_png(path, image); !written) return written;
        // Each still goes into written_ right after it is written, so a later failure takes it
        // back.
        written_.add(path);
    }
    if (frame.tile) {
        const std::uint32_t width = std::min(tile_width, image.width);
        // The aspect ratio is kept and the height never drops below 1: a 1920x1080 frame becomes
        // 480 by 1080*480/1920 = 270. Narrower frames keep their own width.
        const std::uint32_t height = std::max<std::uint32_t>(1, image.height * width / image.width);
        // The label is the tile's time in seconds to one decimal, so 12.34 becomes "12.3 s".
        tiles_.push_back(Tile{downscale(image, width, height), fmt::format("{:.1f} s", *frame.tile)});
    }
    return {};
}

void Outputs::add_written(std::string path) {
    // The path is listed once but always registered, so it is taken back unless finish() succeeds.
    if (std::ranges::find(paths_, path) == paths_.end()) paths_.push_back(path);
    written_.add(std::move(path));
}

// The encoder is finished first so the video is complete before anything is decided. The interrupt
// is checked before any file is kept, the sheet is written before the commit, and keep() comes
// last.
std::expected<void, std::string> Outputs::finish(const std::atomic<int>& interrupted) {
    if (encoder_) {
        auto finished = encoder_->finish();
        encoder_.reset();
        if (!finished) return std::unexpected(finished.error());
    }
    // The early return leaves written_ unkept, so the stills and added files are taken back.
    if (interrupted.load() != 0) return std::unexpected("interrupted; nothing was kept");
    music_.reset();
    if (contact_sheet_) {
        // The sheet is drawn from every tile gathered by take(), four columns with the fixed gap
        // between them.
        if (auto written = write_png(*contact_sheet_, contact_sheet(tiles_, contact_columns, contact_gap)); !written) {
            return written;
        }
        written_.add(*contact_sheet_);
    }
    if (output_) {
        if (auto committed = output_->commit(); !committed) {
            return std::unexpected(
                fmt::format("cannot put {} in place: {}", output_->destination(), committed.error().message()));
        }
    }
    // Reached only after every other step has succeeded.
    written_.keep();
    return {};
}

} // namespace orvel::capture
