/*
 * Prints capture progress. Each frame_done() counts a frame and, when the interval has passed,
 * prints a status line with the average rate and the time left. On a terminal the line is
 * rewritten in place with \r; in a log a new line is written each time. finish() settles the last
 * line and prints a summary once.
 */
#include "capture/progress.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <utility>

namespace orvel::capture {

namespace {

constexpr double terminal_interval_seconds = 0.1;
constexpr double log_interval_seconds = 5.0;

// `!(elapsed > 0.0)` also rejects NaN, so no rate is given before the clock has moved.
std::optional<double> rate(std::uint64_t frames, double elapsed) {
    if (frames == 0 || !(elapsed > 0.0)) return std::nullopt;
    return static_cast<double>(frames) / elapsed;
}

// With 2.1 seconds, rounding up gives 3 and plain rounding gives 2.
std::uint64_t whole_seconds(double seconds, bool round_up) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<std::uint64_t>(round_up ? std::ceil(seconds) : std::round(seconds));
}

} // namespace

// 3725 seconds gives "1:02:05", and 125 gives "2:05".
std::string clock_text(std::uint64_t seconds) {
    const std::uint64_t hours = seconds / 3600;
    const std::uint64_t minutes = seconds / 60 % 60;
    if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds % 60);
    return fmt::format("{}:{:02}", minutes, seconds % 60);
}

Progress::Progress(std::uint64_t total_frames, bool terminal, std::FILE* out, std::function<double()> now_seconds)
    : total_(total_frames), terminal_(terminal), out_(out), now_(std::move(now_seconds)), started_(now_()),
      last_printed_(started_) {}

void Progress::frame_done() {
    // Frames are counted even when nothing is printed or finish() has already run.
    ++done_;
    const double now = now_();
    // The terminal shows the first frame at once, so the line appears as soon
    // as rendering has begun.
    const bool due = terminal_ ? (!printed_ || now - last_printed_ >= terminal_interval_seconds)
                               : now - last_printed_ >= log_interval_seconds;
    if (!due || finished_) return;
    printed_ = true;
    last_printed_ = now;
    const std::string line = status_line(now);
    if (!terminal_) {
        write(line + "\n");
        return;
    }
    // Spaces cover whatever a longer earlier line left behind.
    const std::size_t padding = shown_length_ > line.size() ? shown_length_ - line.size() : 0;
    shown_length_ = line.size();
    write("\r" + line + std::string(padding, ' '));
}

void Progress::finish() {
    if (finished_) return;
    finished_ = true;
    const double now = now_();
    const double elapsed = now - started_;
    std::string text;
    // A terminal line is reprinted with the final counts and closed with a newline; a log gets
    // only the summary.
    if (terminal_ && printed_) {
        const std::string line = status_line(now);
        const std::size_t padding = shown_length_ > line.size() ? shown_length_ - line.size() : 0;
        text = "\r" + line + std::string(padding, ' ') + "\n";
    }
    const std::optional<double> per_second = rate(done_, elapsed);
    text += fmt::format("{} {} in {} ({} frames/s)\n", done_, done_ == 1 ? "frame" : "frames",
                        clock_text(whole_seconds(elapsed, false)),
                        per_second ? fmt::format("{:.1f}", *per_second) : std::string("--.-"));
    write(text);
}

std::string Progress::status_line(double now) const {
    const double elapsed = now - started_;
    const std::optional<double> per_second = rate(done_, elapsed);
    if (!per_second) return fmt::format("frame {}/{}  --.- frames/s  --:-- left", done_, total_);
    const std::uint64_t remaining = total_ > done_ ? total_ - done_ : 0;
    // remaining / rate, in the order that rounds least; rounded up, so
    // "0:00 left" appears only when nothing is left.
    const double left_seconds = static_cast<double>(remaining) * elapsed / static_cast<double>(done_);
    const std::uint64_t left = whole_seconds(left_seconds, true);
    return fmt::format("frame {}/{}  {:.1f} frames/s  {} left", done_, total_, *per_second, clock_text(left));
}

void Progress::write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

} // namespace orvel::capture
