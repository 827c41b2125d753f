#include "capture/command.hpp"
#include "main/entry.hpp"
#include "support/fail_allocation.hpp"
#include "support/fake_glfw.hpp"
#include "support/forked.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

// The capture ends as the demo does (main/entry.hpp): whatever stops it once
// the encoder runs and the scratch files exist, the encoder is killed and
// reaped, every scratch file goes, and one line says why. Each run is a
// forked child with a scripted GLFW, stopped where it makes its context.
namespace {

namespace fs = std::filesystem;
using orvel::testing::FakeGlfw;
using ::testing::IsEmpty;

// Processes whose command line mentions `marker`. A process may end between
// the listing and the read (its cmdline then fails with ESRCH): it is simply
// not there, which is read with plain read(2), since a stream throws on it.
std::vector<pid_t> processes_mentioning(const std::string& marker) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int file = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;
        std::string command_line;
        char buffer[4096];
        for (ssize_t got = 0; (got = ::read(file, buffer, sizeof buffer)) > 0;)
            command_line.append(buffer, static_cast<std::size_t>(got));
        ::close(file);
        if (command_line.find(marker) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// A directory for OUTPUT, with a stand-in encoder on its own PATH that
// ignores its input and runs until it is killed, so one left behind shows.
class CapturePlace {
public:
    CapturePlace() {
        fs::create_directories(bin_);
        // PATH holds only this directory: sleep is named in full.
        std::ofstream(bin_ / "ffmpeg") << "#!/bin/sh\nwhile :; do /bin/sleep 1; done\n";
        fs::permissions(bin_ / "ffmpeg", fs::perms::owner_all);
    }
    ~CapturePlace() {
        for (const pid_t stray : processes_mentioning(dir_.string())) ::kill(stray, SIGKILL);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    CapturePlace(const CapturePlace&) = delete;
    CapturePlace& operator=(const CapturePlace&) = delete;

    [[nodiscard]] std::string output() const { return (dir_ / "out.mp4").string(); }
    [[nodiscard]] std::string path() const { return bin_.string(); }
    [[nodiscard]] std::string marker() const { return dir_.string(); }

    // Everything in the directory but the encoder's.
    [[nodiscard]] std::vector<std::string> left_behind() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path() != bin_) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path dir_ = fs::temp_directory_path() / ("orvel-capture-entry-" + std::to_string(::getpid()));
    fs::path bin_ = dir_ / "bin";
};

TEST(CaptureEntry, EveryEndingReleasesTheEncoderAndTheScratchFiles) {
    const struct {
        const char* what;
        void (*script)(FakeGlfw&);
        std::string err;
    } cases[] = {
        {"a fatal stop", [](FakeGlfw& glfw) { glfw.unresolvable.insert("glFenceSync"); },
         "failed to load OpenGL function glFenceSync\n"},
        {"an allocation failure", [](FakeGlfw& glfw) { glfw.on_create_window = orvel::testing::fail_an_allocation; },
         "out of memory\n"},
        {"another exception",
         [](FakeGlfw& glfw) { glfw.on_create_window = [] { throw std::runtime_error("the display went away"); }; },
         "unexpected error: the display went away\n"},
        {"something that is not an exception", [](FakeGlfw& glfw) { glfw.on_create_window = [] { throw 42; }; },
         "unexpected error\n"},
    };
    for (const auto& c : cases) {
        const CapturePlace place;
        const std::string output = place.output();
        const auto outcome = orvel::testing::run_forked([&] {
            ::setenv("PATH", place.path().c_str(), 1);
            FakeGlfw glfw;
            c.script(glfw);
            const std::vector<std::string_view> arguments = {"--quiet", "--size", "64x36", "--to", "1", output};
            return orvel::main::run_process([&] { return orvel::capture::run_command(arguments); });
        });
        EXPECT_EQ(outcome.signal, 0) << c.what;
        EXPECT_EQ(outcome.exit_code, 1) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        EXPECT_THAT(place.left_behind(), IsEmpty()) << c.what;
        EXPECT_THAT(processes_mentioning(place.marker()), IsEmpty()) << c.what << ": the encoder is still running";
    }
}

} // namespace
