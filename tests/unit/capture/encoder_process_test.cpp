#include "capture/encoder_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel::capture::EncoderProcess;

// The encoder's standard error is the capture's scratch log; no other
// descriptor of the encoder may hold it, or the encoder would keep it open
// for its whole run, and anything it starts would inherit it too.
TEST(CaptureEncoderProcess, TheLogReachesTheEncoderOnlyAsItsStandardError) {
    const fs::path listing = fs::temp_directory_path() / ("orvel-encoder-fds-" + std::to_string(::getpid()));
    // The shell lists its own descriptors; the listing goes to a file of the
    // test's, opened for ls alone.
    auto encoder = EncoderProcess::start("/bin/sh", {"-c", "ls -l /proc/$$/fd > \"$1\"", "sh", listing.string()});
    ASSERT_TRUE(encoder.has_value()) << encoder.error();
    const auto finished = encoder->finish();
    ASSERT_TRUE(finished.has_value()) << finished.error();

    std::vector<std::string> holding_the_log;
    std::ifstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos || line.find("orvel-capture-encoder-", arrow) == std::string::npos) continue;
        const std::size_t name = line.rfind(' ', arrow - 1) + 1;
        holding_the_log.push_back(line.substr(name, arrow - name));
    }
    fs::remove(listing);
    EXPECT_THAT(holding_the_log, ::testing::ElementsAre("2"));
}

// An encoder may be a script that starts programs of its own. However it
// ends, killed or finished, nothing it started may outlive it: a program left
// behind would hold the encoder's files and keep running after the capture.
TEST(CaptureEncoderProcess, EveryEndingEndsWhatTheEncoderStarted) {
    const struct {
        const char* what;
        const char* script; // $1 is a FIFO that takes the started program's pid
        void (*end)(EncoderProcess&);
    } cases[] = {
        {"killed while it waits for what it started", "/bin/sleep 1000 & echo $! > \"$1\"; wait",
         [](EncoderProcess& encoder) { encoder.kill(); }},
        {"finished, leaving it running", "/bin/sleep 1000 & echo $! > \"$1\"; exit 0",
         [](EncoderProcess& encoder) { ASSERT_TRUE(encoder.finish().has_value()); }},
    };
    for (const auto& c : cases) {
        const fs::path fifo = fs::temp_directory_path() / ("orvel-encoder-child-" + std::to_string(::getpid()));
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << c.what;
        auto encoder = EncoderProcess::start("/bin/sh", {"-c", c.script, "sh", fifo.string()});
        ASSERT_TRUE(encoder.has_value()) << encoder.error();
        // Opening the FIFO waits until the script has started the program.
        pid_t started = 0;
        std::ifstream(fifo) >> started;
        fs::remove(fifo);
        ASSERT_GT(started, 0) << c.what;

        c.end(*encoder);
        const bool still_there = ::kill(started, 0) == 0 || errno != ESRCH;
        EXPECT_FALSE(still_there) << c.what << ": the program the encoder started is still there";
        if (still_there) ::kill(started, SIGKILL);
    }
}

} // namespace
