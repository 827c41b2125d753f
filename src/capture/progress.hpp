#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvel::capture {

// Reports a long capture on standard error. On a terminal one line is
// rewritten in place, at most ten times a second; in a log a line is written
// at most every five seconds. The rate is averaged over the whole run so far,
// so a slow first frame (shader compilation) weighs less as the run goes on.
class Progress {
public:
    // `now_seconds` is any monotonic clock; the run starts when this is built.
    Progress(std::uint64_t total_frames, bool terminal, std::FILE* out, std::function<double()> now_seconds);

    void frame_done();

    // Ends the updating line, then prints the frame count, time taken and
    // rate. Later calls do nothing.
    void finish();

private:
    [[nodiscard]] std::string status_line(double now) const;
    void write(const std::string& text);

    std::uint64_t total_;
    bool terminal_;
    std::FILE* out_;
    std::function<double()> now_;
    double started_;
    double last_printed_;
    std::uint64_t done_ = 0;
    bool printed_ = false;
    bool finished_ = false;
    std::size_t shown_length_ = 0; // of the terminal line now on screen
};

// m:ss, or h:mm:ss from an hour; whole seconds.
[[nodiscard]] std::string clock_text(std::uint64_t seconds);

} // namespace orvel::capture
