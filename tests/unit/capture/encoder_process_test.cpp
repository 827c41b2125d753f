#include "capture/encoder_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace
