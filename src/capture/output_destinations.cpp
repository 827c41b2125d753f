/*
 * Two kinds of capture destination sit behind Destination: an MP4 video fed to an ffmpeg encoder
 * process, and a directory of numbered PNG frames. Both write under a ScratchFile named after the
 * final path, and commit() puts it in place. prepare() creates that scratch file, and for a video
 * also the music track and the encoder, so it must succeed before take() or commit() is called.
 * check() needs only the plan and can run before anything is created. The two factory functions at
 * the end are the only way to build either kind from outside this file.
 */
#include "capture/destination_kinds.hpp"

#include "capture/encoder_arguments.hpp"
#include "capture/encoder_process.hpp"
#include "capture/png_writer.hpp"
#include "capture/scratch_file.hpp"
#include "capture/yuv420.hpp"
#include "main/assets.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace orvel::capture {

namespace {

namespace fs = std::filesystem;

// OUTPUT, whichever kind: written under a scratch name and put in place by
// commit().
class Output : public Destination {
public:
    // Keeps only the plan's grid, first frame and video length; the destination and drawn lists
    // are left empty, so the copy stays small.
    Output(std::string path, const CaptureOptions& options, const FramePlan& plan)
        : Destination(std::move(path)), options_(options), plan_{.grid = plan.grid,
                                                                 .first = plan.first,
                                                                 .video_frames = plan.video_frames,
                                                                 .destinations = {},
                                                                 .drawn = {}} {}

    // Fails with the usage status when the plan has no video frame at all, naming the options that
    // produced that span.
    [[nodiscard]] std::expected<void, CaptureFailure> check() const override {
        if (plan_.video_frames > 0) return {};
        return std::unexpected(
            CaptureFailure{fmt::format("--from {} and --to {} are less than one frame apart at {} frames/s",
                                       options_.from, options_.to, options_.fps),
                           exit_usage});
    }

    // Dereferences scratch_, so this needs a successful prepare(); a failure names the final path
    // and the system's reason.
    [[nodiscard]] std::expected<void, CaptureFailure> commit() override {
        if (auto committed = scratch_->commit(); !committed) {
            return std::unexpected(CaptureFailure{
                fmt::format("cannot put {} in place: {}", scratch_->destination(), committed.error().message())});
        }
        return {};
    }

protected:
    const CaptureOptions& options_;      // outlives the capture
    const FramePlan plan_;               // its grid and length, without the frames
    std::optional<ScratchFile> scratch_; // the video file or the frame directory being written
};

// The MP4 destination: each frame is converted to YUV 4:2:0 and piped to ffmpeg, which also muxes
// in the embedded music track.
class VideoFile final : public Output {
public:
    using Output::Output;

    // The checks run from cheapest to most costly: directory first, then ffmpeg, then writing the
    // track. A missing encoder therefore fails before any scratch file exists.
    [[nodiscard]] std::expected<void, CaptureFailure> prepare() override {
        if (auto usable = writable(path()); !usable) return usable;
        const std::optional<std::string> ffmpeg = find_on_path("ffmpeg");
        if (!ffmpeg) {
            return std::unexpected(CaptureFailure{
                "ffmpeg is not on PATH; install it (Debian: apt install ffmpeg, or scripts/install-deps), "
                "or write PNG frames to a directory instead"});
        }
        // The track must be on disk before the encoder starts, because its path is one of the
        // encoder's arguments.
        if (auto written = write_music(); !written) return written;
        const ScratchFile& video = scratch_.emplace(path(), ".mp4");
        auto encoder = EncoderProcess::start(
            *ffmpeg, encoder_arguments(plan_, options_.width, options_.height, music_->path(), video.path()),
            encoder_environment());
        if (!encoder) return std::unexpected(CaptureFailure{encoder.error()});
        encoder_.emplace(std::move(*encoder));
        // Sized once for the capture's resolution, so take() reuses the same buffer for every
        // frame.
        encoder_frame_.resize(yuv420_bytes(options_.width, options_.height));
        return {};
    }

    // The frame index is not used: the encoder numbers frames by the order they arrive in.
    [[nodiscard]] std::expected<void, CaptureFailure> take(std::int64_t /*frame*/, FramePixels& pixels) override {
        rgba_to_yuv420(pixels.read_back(), encoder_frame_);
        if (auto written = encoder_->write(encoder_frame_); !written) {
            return std::unexpected(CaptureFailure{written.error()});
        }
        return {};
    }

    // Both members are released whether or not the encoder succeeded. The encoder goes first, so
    // it has stopped before the track it reads is let go.
    [[nodiscard]] std::expected<void, CaptureFailure> finish() override {
        auto finished = encoder_->finish();
        encoder_.reset();
        music_.reset();
        if (!finished) return std::unexpected(CaptureFailure{finished.error()});
        return {};
    }

private:
    // The track, beside the video, for the encoder to read.
    [[nodiscard]] std::expected<void, CaptureFailure> write_music() {
        // The track gets a scratch name beside the video, with an .ogg suffix.
        const ScratchFile& music = music_.emplace(path(), ".ogg");
        std::FILE* file = std::fopen(music.path().c_str(), "wb");
        const auto bytes = main::assets::music();
        bool good = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose runs only on a file that opened. A failed close counts as a failed write even
        // after a complete fwrite.
        good = file != nullptr && std::fclose(file) == 0 && good;
        if (!good) return std::unexpected(CaptureFailure{fmt::format("cannot write {}", music.path())});
        return {};
    }

    std::optional<ScratchFile> music_;
    // Declared after the files it writes and reads: it is stopped first.
    std::optional<EncoderProcess> encoder_;
    std::vector<std::byte> encoder_frame_; // each frame as the encoder reads it
};

// The PNG destination: a fresh scratch directory that receives one file per frame and is renamed
// into place by commit().
class PngFrames final : public Output {
public:
    using Output::Output;

    [[nodiscard]] std::expected<void, CaptureFailure> prepare() override {
        std::error_code error;
        // The error_code overloads report failed queries instead of throwing. A plain file, or a
        // directory with anything in it, is refused with the usage status.
        if (fs::exists(path(), error) && (!fs::is_directory(path(), error) || !fs::is_empty(path(), error))) {
            return std::unexpected(CaptureFailure{
                fmt::format("{} exists and is not an empty directory; frames go into a new or empty one", path()),
                exit_usage});
        }
        if (auto usable = writable(path()); !usable) return usable;
        // create_directory also returns false when the path already exists, so the scratch name
        // must be new.
        const ScratchFile& directory = scratch_.emplace(path());
        if (!fs::create_directory(directory.path(), error)) {
            return std::unexpected(
                CaptureFailure{fmt::format("cannot write {}: {}", directory.path(), error.message()), exit_usage});
        }
        return {};
    }

    [[nodiscard]] std::expected<void, CaptureFailure> take(std::int64_t frame, FramePixels& pixels) override {
        // The index is zero-padded to six digits, so frame 42 becomes frame_000042.png and names
        // sort in frame order up to 999999.
        if (auto written = write_png(fmt::format("{}/frame_{:06}.png", scratch_->path(), frame), pixels.picture());
            !written) {
            return std::unexpected(CaptureFailure{written.error()});
        }
        return {};
    }
};

} // namespace

// Only the kind is chosen here; nothing is checked or created until check() and prepare().
std::unique_ptr<Destination> video_file(std::string path, const CaptureOptions& options, const FramePlan& plan) {
    return std::make_unique<VideoFile>(std::move(path), options, plan);
}

std::unique_ptr<Destination> png_frames(std::string path, const CaptureOptions& options, const FramePlan& plan) {
    return std::make_unique<PngFrames>(std::move(path), options, plan);
}

} // namespace orvel::capture
