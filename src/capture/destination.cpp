/*
 * Provides the capture's whole-file destinations (single stills, a contact sheet, a span trace), a
 * check that a path's directory can be written, and the factory that turns the plan's destination
 * list into objects. Each whole file writes through WholeFile, which adds the path to its
 * provisional files only after a successful write and calls keep on commit. A still is written as
 * its frame arrives; the sheet collects downscaled tiles and writes in finish; the trace installs
 * its recorder as the span collector in start, marks frames in begin and writes in finish.
 */
#include "capture/destination.hpp"

#include "capture/contact_sheet.hpp"
#include "capture/destination_kinds.hpp"
#include "capture/downscale.hpp"
#include "capture/png_writer.hpp"
#include "capture/scratch_file.hpp"
#include "capture/trace_json.hpp"
#include "core/trace.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <utility>

namespace orvel::capture {

namespace {

constexpr std::uint32_t contact_columns = 4;
// Tiles are at most this wide: eight of them make a sheet that fits a screen.
constexpr std::uint32_t tile_width = 480;
constexpr std::uint32_t contact_gap = 8;

// Past its reserve the trace recorder drops events. A drawn frame records 19
// today and a frame only simulated 4: room for several times that.
constexpr std::size_t trace_events_per_drawn_frame = 64;
constexpr std::size_t trace_events_per_simulated_frame = 16;
constexpr std::size_t trace_events_spare = 1024;

// A file written whole in place, as its frame comes or at the end, and
// taken back unless the capture finishes.
class WholeFile : public Destination {
public:
    explicit WholeFile(std::string path) : Destination(std::move(path)) {}

    // Only the parent directory is tested, so this works before any file exists.
    [[nodiscard]] std::expected<void, CaptureFailure> check() const override { return writable(path()); }

    [[nodiscard]] std::expected<void, CaptureFailure> commit() override {
        written_.keep();
        return {};
    }

protected:
    [[nodiscard]] std::expected<void, CaptureFailure> write_picture(const RgbaImage& image) {
        if (auto written = write_png(path(), image); !written) return std::unexpected(CaptureFailure{written.error()});
        // Added only after the write succeeded, so a failed write leaves nothing to keep.
        written_.add(path());
        return {};
    }

    ProvisionalFiles written_;
};

class StillFile final : public WholeFile {
public:
    using WholeFile::WholeFile;

    [[nodiscard]] std::expected<void, CaptureFailure> take(std::int64_t /*frame*/, FramePixels& pixels) override {
        return write_picture(pixels.picture());
    }
};

class ContactSheetFile final : public WholeFile {
public:
    ContactSheetFile(std::string path, const FramePlan& plan) : WholeFile(std::move(path)) {
        // One label per contact time on the plan's grid, e.g. 24.0 becomes "24.0 s"; two times
        // landing on one frame keep the later label.
        for (const double t : contact_sheet_times()) labels_[plan.grid.frame_at(t)] = fmt::format("{:.1f} s", t);
    }

    [[nodiscard]] std::expected<void, CaptureFailure> take(std::int64_t frame, FramePixels& pixels) override {
        const RgbaImage& image = pixels.picture();
        const std::uint32_t width = std::min(tile_width, image.width);
        // Keeps the aspect ratio: a 1920x1080 picture becomes 480 wide and 1080 * 480 / 1920 = 270
        // tall; the max keeps very wide pictures at least one row.
        const std::uint32_t height = std::max<std::uint32_t>(1, image.height * width / image.width);
        // Every frame taken must be one of the sheet's frames, or at throws.
        tiles_.push_back(Tile{downscale(image, width, height), labels_.at(frame)});
        return {};
    }

    [[nodiscard]] std::expected<void, CaptureFailure> finish() override {
        // Tiles appear in the order their frames were taken.
        return write_picture(contact_sheet(tiles_, contact_columns, contact_gap));
    }

private:
    std::map<std::int64_t, std::string> labels_; // each tile's music time, by its frame
    std::vector<Tile> tiles_;
};

// The recorder is the span collector only while it lives.
class CollectorGuard {
public:
    explicit CollectorGuard(trace::Collector* collector) : previous_(trace::set_collector(collector)) {}
    ~CollectorGuard() { (void)trace::set_collector(previous_); }
    CollectorGuard(const CollectorGuard&) = delete;
    CollectorGuard& operator=(const CollectorGuard&) = delete;

private:
    trace::Collector* previous_;
};

// Records the spans from the first frame run to the last one taken, and
// marks where each of its frames begins.
class TraceFile final : public WholeFile {
public:
    TraceFile(std::string path, const FramePlan& plan)
        : WholeFile(std::move(path)),
          capacity_(plan.drawn.size() * trace_events_per_drawn_frame +
                    plan.simulated_count() * trace_events_per_simulated_frame + trace_events_spare) {}

    void start() override {
        // The recorder starts collecting only here, so begin and finish must come after start.
        recorder_.emplace(capacity_);
        collecting_.emplace(&*recorder_);
    }

    void begin(std::int64_t frame) noexcept override { recorder_->mark_frame(static_cast<std::uint64_t>(frame)); }

    [[nodiscard]] std::expected<void, CaptureFailure> finish() override {
        // The previous collector is restored before the recorder is read, so no span lands in it
        // while it is written out.
        collecting_.reset();
        if (auto written = write_trace(path(), *recorder_); !written) {
            return std::unexpected(CaptureFailure{written.error()});
        }
        written_.add(path());
        return {};
    }

private:
    std::size_t capacity_;
    std::optional<TraceRecorder> recorder_;
    std::optional<CollectorGuard> collecting_; // let go before the recorder
};

} // namespace

std::expected<void, CaptureFailure> writable(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string dir = parent.empty() ? std::string(".") : parent.string();
    // Needs write and search permission on the directory; a path with no directory part tests ".".
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return std::unexpected(
            CaptureFailure{fmt::format("cannot write {}: {}: {}", path, dir, std::strerror(errno)), exit_usage});
    }
    return {};
}

std::unique_ptr<Destination> still_file(std::string path) { return std::make_unique<StillFile>(std::move(path)); }

std::unique_ptr<Destination> contact_sheet_file(std::string path, const FramePlan& plan) {
    return std::make_unique<ContactSheetFile>(std::move(path), plan);
}

std::unique_ptr<Destination> trace_file(std::string path, const FramePlan& plan) {
    return std::make_unique<TraceFile>(std::move(path), plan);
}

std::vector<std::unique_ptr<Destination>> make_destinations(const CaptureOptions& options, const FramePlan& plan) {
    std::vector<std::unique_ptr<Destination>> destinations;
    // One destination per planned entry, in the plan's order.
    for (const PlannedDestination& planned : plan.destinations) {
        switch (planned.kind) {
        case DestinationKind::video: destinations.push_back(video_file(planned.path, options, plan)); break;
        case DestinationKind::png_frames: destinations.push_back(png_frames(planned.path, options, plan)); break;
        case DestinationKind::still: destinations.push_back(still_file(planned.path)); break;
        case DestinationKind::contact_sheet: destinations.push_back(contact_sheet_file(planned.path, plan)); break;
        case DestinationKind::trace: destinations.push_back(trace_file(planned.path, plan)); break;
        }
    }
    return destinations;
}

} // namespace orvel::capture
