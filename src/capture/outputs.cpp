#include "capture/outputs.hpp"

#include "capture/downscale.hpp"
#include "capture/encoder_arguments.hpp"
#include "capture/png_writer.hpp"
#include "capture/yuv420.hpp"
#include "main/assets.hpp"

#include <fmt/format.h>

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

std::string directory_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A destination is usable when its directory exists and takes new files.
std::optional<OutputError> unwritable(const std::string& path) {
    const std::string dir = directory_of(path);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return OutputError{fmt::format("orvel-capture: cannot write {}: {}: {}", path, dir, std::strerror(errno)),
                           exit_usage};
    }
    return std::nullopt;
}

std::string scratch_name(const std::string& path, std::string_view suffix) {
    const fs::path target(path);
    return (target.parent_path() / fmt::format(".{}.partial-{}{}", target.filename().string(), ::getpid(), suffix))
        .string();
}

std::expected<std::string, OutputError> write_music(const std::string& near) {
    const std::string path = scratch_name(near, ".ogg");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const auto music = main::assets::music();
    if (file == nullptr || std::fwrite(music.data(), 1, music.size(), file) != music.size() || std::fclose(file) != 0) {
        std::remove(path.c_str());
        return std::unexpected(OutputError{fmt::format("orvel-capture: cannot write {}", path), exit_failure});
    }
    return path;
}

} // namespace

RgbaImage image_from_gl(std::span<const std::byte> pixels, std::uint32_t width, std::uint32_t height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    const std::size_t row = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(image.pixels.data() + std::size_t{y} * row, pixels.data() + std::size_t{height - 1 - y} * row, row);
    }
    // A window shows the colour and ignores alpha (the clear colour's is 0):
    // the picture is what the screen shows, opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

std::expected<Outputs, OutputError> Outputs::prepare(const CaptureOptions& options, const FramePlan& plan) {
    Outputs outputs;
    outputs.options_ = options;
    outputs.plan_ = plan;
    if (options.output) {
        // "frames/" names the directory "frames": without the slash its
        // scratch twin lands beside it, not inside it.
        std::string& output = *outputs.options_.output;
        while (output.size() > 1 && output.back() == '/') output.pop_back();
        if (plan.video_frames <= 0) {
            return std::unexpected(OutputError{
                fmt::format("orvel-capture: --from {} and --to {} are less than one frame apart at {} frames/s",
                            options.from, options.to, options.fps),
                exit_usage});
        }
    }
    for (const Still& still : options.stills) {
        if (auto error = unwritable(still.path)) return std::unexpected(*error);
        outputs.stills_[plan.frame_at(still.seconds)].push_back(still.path);
    }
    for (const std::optional<std::string>* path : {&options.contact_sheet, &options.trace}) {
        if (*path) {
            if (auto error = unwritable(**path)) return std::unexpected(*error);
        }
    }
    if (options.contact_sheet) {
        for (const double t : contact_sheet_times()) outputs.tile_times_[plan.frame_at(t)] = t;
    }
    if (!options.output) return outputs;

    const std::string& output = *outputs.options_.output;
    if (output_kind(output) == OutputKind::PngDirectory) {
        std::error_code error;
        if (fs::exists(output, error) && (!fs::is_directory(output, error) || !fs::is_empty(output, error))) {
            return std::unexpected(OutputError{
                fmt::format("orvel-capture: {} exists and is not an empty directory; frames go into a new or empty one",
                            output),
                exit_usage});
        }
        if (auto unusable = unwritable(output)) return std::unexpected(*unusable);
        outputs.scratch_output_ = scratch_name(output, "");
        if (!fs::create_directory(outputs.scratch_output_, error)) {
            return std::unexpected(
                OutputError{fmt::format("orvel-capture: cannot write {}: {}", outputs.scratch_output_, error.message()),
                            exit_usage});
        }
        return outputs;
    }

    if (auto unusable = unwritable(output)) return std::unexpected(*unusable);
    const std::optional<std::string> ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) {
        return std::unexpected(OutputError{
            "orvel-capture: ffmpeg is not on PATH; install it (Debian: apt install ffmpeg, or scripts/install-deps), "
            "or write PNG frames to a directory instead",
            exit_failure});
    }
    auto music = write_music(output);
    if (!music) return std::unexpected(music.error());
    outputs.scratch_music_ = *music;
    outputs.scratch_output_ = scratch_name(output, ".mp4");
    auto encoder = EncoderProcess::start(*ffmpeg, encoder_arguments(outputs.options_, *music, outputs.scratch_output_),
                                         encoder_environment());
    if (!encoder) return std::unexpected(OutputError{"orvel-capture: " + encoder.error(), exit_failure});
    outputs.encoder_.emplace(std::move(*encoder));
    outputs.encoder_frame_.resize(yuv420_bytes(options.width, options.height));
    return outputs;
}

Outputs::Outputs(Outputs&& other) noexcept
    : options_(std::move(other.options_)), plan_(std::move(other.plan_)), encoder_(std::move(other.encoder_)),
      encoder_frame_(std::move(other.encoder_frame_)), scratch_output_(std::move(other.scratch_output_)),
      scratch_music_(std::move(other.scratch_music_)), stills_(std::move(other.stills_)),
      tile_times_(std::move(other.tile_times_)), tiles_(std::move(other.tiles_)),
      stills_written_(std::move(other.stills_written_)), done_(other.done_) {
    other.encoder_.reset();
    other.scratch_output_.clear();
    other.scratch_music_.clear();
    other.done_ = true;
}

Outputs::~Outputs() {
    if (!done_) abandon();
}

std::expected<void, std::string> Outputs::take(std::int64_t frame, std::span<const std::byte> pixels) {
    const bool in_output = options_.output && frame >= 0 && frame < plan_.video_frames;
    if (in_output && encoder_) {
        rgba_to_yuv420(pixels, options_.width, options_.height, encoder_frame_);
        if (auto written = encoder_->write(encoder_frame_); !written) return written;
    }
    const auto still = stills_.find(frame);
    const auto tile = tile_times_.find(frame);
    const bool png_frame = in_output && !encoder_;
    if (!png_frame && still == stills_.end() && tile == tile_times_.end()) return {};

    const RgbaImage image = image_from_gl(pixels, options_.width, options_.height);
    if (png_frame) {
        const std::string path = fmt::format("{}/frame_{:06}.png", scratch_output_, frame);
        if (auto written = write_png(path, image); !written) return written;
    }
    if (still != stills_.end()) {
        for (const std::string& path : still->second) {
            if (auto written = write_png(path, image); !written) return written;
            stills_written_.push_back(path);
        }
    }
    if (tile != tile_times_.end()) {
        const std::uint32_t width = std::min(tile_width, options_.width);
        const std::uint32_t height = std::max<std::uint32_t>(1, options_.height * width / options_.width);
        tiles_.push_back(Tile{downscale(image, width, height), fmt::format("{:.1f} s", tile->second)});
    }
    return {};
}

std::expected<void, std::string> Outputs::finish(const std::atomic<int>* interrupted) {
    if (encoder_) {
        auto finished = encoder_->finish();
        encoder_.reset();
        if (!finished) {
            abandon();
            return std::unexpected(finished.error());
        }
    }
    if (interrupted != nullptr && interrupted->load() != 0) {
        abandon();
        return std::unexpected("interrupted; nothing was kept");
    }
    done_ = true;
    if (!scratch_music_.empty()) std::remove(std::exchange(scratch_music_, {}).c_str());
    if (!scratch_output_.empty()) {
        std::error_code error;
        const std::string& output = *options_.output;
        // An empty directory at OUTPUT was checked for: it gives way.
        if (output_kind(output) == OutputKind::PngDirectory && fs::is_directory(output, error))
            fs::remove(output, error);
        fs::rename(scratch_output_, output, error);
        if (error) {
            abandon();
            return std::unexpected(fmt::format("cannot put {} in place: {}", output, error.message()));
        }
        scratch_output_.clear();
    }
    if (options_.contact_sheet) {
        if (auto written = write_png(*options_.contact_sheet, contact_sheet(tiles_, contact_columns, contact_gap));
            !written) {
            return written;
        }
    }
    return {};
}

void Outputs::abandon() noexcept {
    done_ = true;
    if (encoder_) {
        encoder_->kill();
        encoder_.reset();
    }
    std::error_code error;
    if (!scratch_output_.empty()) fs::remove_all(std::exchange(scratch_output_, {}), error);
    if (!scratch_music_.empty()) fs::remove(std::exchange(scratch_music_, {}), error);
    for (const std::string& still : stills_written_) fs::remove(still, error);
    stills_written_.clear();
}

std::expected<void, std::string> write_trace(const std::string& path, const TraceRecorder& recorder) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    try {
        recorder.write_json(file);
    } catch (...) {
        // Out of memory while formatting: no half-written file stays behind.
        std::fclose(file);
        std::remove(partial.c_str());
        throw;
    }
    const bool good = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !good || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    }
    return {};
}

} // namespace orvel::capture
