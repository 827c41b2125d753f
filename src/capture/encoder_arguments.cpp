#include "capture/encoder_arguments.hpp"

#include <fmt/format.h>

namespace orvel::capture {

std::vector<std::string> encoder_arguments(const FramePlan& plan, std::uint32_t width, std::uint32_t height,
                                           const std::string& music, const std::string& out) {
    const double start = static_cast<double>(plan.grid.from_ns) * 1e-9;
    const double seconds = static_cast<double>(plan.grid.span_ns(plan.video_frames)) * 1e-9;
    return {"-hide_banner", "-loglevel", "error", "-y",
            // Raw planar 4:2:0 frames on standard input, rows top to bottom
            // (rgba_to_yuv420): the pixel format x264 encodes, so the encoder
            // converts nothing. Its reader runs ahead by this many frames (8
            // by default, each megabytes) while the pipe already decouples us.
            "-thread_queue_size", "2", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size",
            fmt::format("{}x{}", width, height), "-framerate", fmt::format("{}", plan.grid.fps), "-i", "pipe:0",
            // The track from the first frame's music time, as long as the video.
            "-ss", fmt::format("{:.6f}", start), "-t", fmt::format("{:.6f}", seconds), "-i", music, "-map", "0:v:0",
            "-map", "1:a:0",
            // veryfast: where the cores also rasterize, "medium" cost a third
            // of the frame rate for the same size; "ultrafast" doubles it.
            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
            // Threads share each frame instead of each taking a frame of its
            // own: the frames held no longer grow with the number of cores.
            // x264 holds every frame it looks ahead at or keeps back for
            // B-frames, about 6 MB apiece at 1080p. No B-frames (veryfast has
            // 3) and a look-ahead of 4 frames (it has 10) keep the encoder
            // under 200 MB at 1080p at the same quality, for about a tenth
            // more bytes; with no look-ahead at all the busy sections lose.
            "-x264-params", "sliced-threads=1:bframes=0:rc-lookahead=4", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
            "192k", "-movflags", "+faststart", out};
}

// Every raw frame the encoder reads is a fresh block of megabytes, freed
// on another thread; glibc's adaptive threshold soon keeps such blocks in
// per-thread heaps that are not given back (about 100 MB at 1080p). A
// fixed threshold maps each one and returns it when freed.
std::vector<std::string> encoder_environment() { return {"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1048576"}; }

} // namespace orvel::capture
