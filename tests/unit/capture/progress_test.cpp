/*
 * Tests Progress, which counts finished frames against a total and writes status lines to a FILE,
 * and clock_text, which formats seconds. The fixture gives Progress an open_memstream file and a
 * clock lambda returning now_, so a test moves time by assigning now_ and reads everything written
 * through text(). Off a terminal a line is written at most every five seconds. On a terminal the
 * line is rewritten after a carriage return and padded to clear a longer previous one. finish
 * writes the summary once.
 */
#include "capture/progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using orvel::capture::clock_text;
using orvel::capture::Progress;

// Collects what Progress writes, against a clock the test moves by hand.
class CaptureProgress : public ::testing::Test {
protected:
    ~CaptureProgress() override {
        // fclose settles the memstream's final buffer; the buffer belongs to the caller and is
        // freed only after the close.
        std::fclose(file_);
        std::free(buffer_);
    }

    Progress progress(std::uint64_t total, bool terminal) {
        // The lambda captures this, so each clock read sees the current now_, and a returned
        // Progress must not outlive the fixture.
        return Progress(total, terminal, file_, [this] { return now_; });
    }

    std::string text() {
        // Flushing brings buffer_ and size_ up to date with everything written so far.
        std::fflush(file_);
        return {buffer_, size_};
    }

    double now_ = 1000.0;

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_ = open_memstream(&buffer_, &size_);
};

TEST_F(CaptureProgress, LogGetsALineAtMostEveryFiveSeconds) {
    const double start = now_;
    Progress p = progress(100, false);
    for (int frame = 1; frame <= 12; ++frame) {
        now_ = start + frame; // one frame a second
        p.frame_done();
    }
    p.finish();
    // At one frame a second, the line at frame 5 has 95 frames left at 1.0 frames/s, which is
    // 1:35.
    EXPECT_EQ(text(), "frame 5/100  1.0 frames/s  1:35 left\n"
                      "frame 10/100  1.0 frames/s  1:30 left\n"
                      "12 frames in 0:12 (1.0 frames/s)\n");
}

TEST_F(CaptureProgress, TerminalRewritesOneLineAndClearsLeftovers) {
    const double start = now_;
    Progress p = progress(100, true);
    p.frame_done(); // at once: no time has passed, so no rate yet
    now_ = start + 0.0625;
    p.frame_done(); // too soon after the last update
    now_ = start + 0.125;
    p.frame_done();
    now_ = start + 0.25;
    p.finish();
    // At 0.125 s, 3 frames give 24.0 frames/s, and 97/24 = 4.04 s rounds up to 0:05; the trailing
    // space covers the extra character of "--:--". At 0.25 s, 97/12 = 8.08 s gives 0:09. The
    // summary shows 0:00, so its time is rounded, not rounded up.
    EXPECT_EQ(text(), "\rframe 1/100  --.- frames/s  --:-- left"
                      "\rframe 3/100  24.0 frames/s  0:05 left "
                      "\rframe 3/100  12.0 frames/s  0:09 left\n"
                      "3 frames in 0:00 (12.0 frames/s)\n");
}

TEST_F(CaptureProgress, TimeLeftIsRemainingFramesOverTheRateRoundedUp) {
    const struct {
        const char* name;
        std::uint64_t total;
        std::uint64_t done;
        double elapsed;
        const char* line;
    } cases[] = {
        {"a typical run", 6300, 1234, 86.9, "frame 1234/6300  14.2 frames/s  5:57 left\n"},
        {"a quarter second rounds up", 5, 4, 5.0, "frame 4/5  0.8 frames/s  0:02 left\n"},
        {"exact seconds stay exact", 10, 5, 10.0, "frame 5/10  0.5 frames/s  0:10 left\n"},
        {"hours", 100000, 10, 5.0, "frame 10/100000  2.0 frames/s  13:53:15 left\n"},
        {"nothing left", 10, 10, 5.0, "frame 10/10  2.0 frames/s  0:00 left\n"},
    };
    for (const auto& c : cases) {
        const double start = now_;
        const std::size_t before = text().size();
        Progress p = progress(c.total, false);
        // All frames but the last take no time, so the rate is done over elapsed. For example
        // 1234/86.9 = 14.2 frames/s, and 5066 frames left at that rate take 356.8 s, rounded up to
        // 5:57.
        for (std::uint64_t frame = 1; frame < c.done; ++frame) p.frame_done();
        now_ = start + c.elapsed;
        p.frame_done();
        // The stream is shared by all cases, so only text written after this case started is
        // compared; a line appears even at exactly 5.0 s.
        EXPECT_EQ(text().substr(before), c.line) << c.name;
    }
}

TEST_F(CaptureProgress, SummaryCountsFramesTimeAndRateOnce) {
    const struct {
        const char* name;
        std::uint64_t done;
        double elapsed;
        const char* summary;
    } cases[] = {
        {"a full run", 6300, 443.6, "6300 frames in 7:24 (14.2 frames/s)\n"},
        {"one frame", 1, 0.5, "1 frame in 0:01 (2.0 frames/s)\n"},
        {"no frames", 0, 3.0, "0 frames in 0:03 (--.- frames/s)\n"},
    };
    for (const auto& c : cases) {
        const double start = now_;
        const std::size_t before = text().size();
        Progress p = progress(6300, false);
        for (std::uint64_t frame = 0; frame < c.done; ++frame) p.frame_done();
        now_ = start + c.elapsed;
        p.finish();
        // The second finish adds nothing. The rounding is to the nearest second: 443.6 s shows as
        // 7:24 and 0.5 s as 0:01. With no frames the rate shows as --.-.
        p.finish();
        EXPECT_EQ(text().substr(before), c.summary) << c.name;
    }
}

TEST(CaptureClockText, MinutesThenHours) {
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"},
    };
    // Under an hour the form is M:SS with unpadded minutes; from 3600 it is H:MM:SS, so 36061 is
    // 10 hours, 1 minute, 1 second.
    for (const auto& c : cases) EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
}

} // namespace
