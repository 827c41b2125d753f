#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

// How the program ends when it cannot start, or when the user or the system
// stops it: each row ends in its message and a failure status, or in the
// usual way for its cause, and never hangs. The time from the fault to the
// exit is printed for each row.
namespace {

using namespace std::chrono_literals;
using orvel::testing::ChildProcess;
using orvel::testing::scratch_path;
using orvel::testing::XDesktop;
using Clock = std::chrono::steady_clock;

enum class When { StartUp, MidRun };

struct Row {
    const char* what;
    When when;
    std::function<void(const XDesktop&, unsigned long window, const ChildProcess&)> fault;
    int status; // the shell's view: 128 + signal for a re-raised signal
};

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "runs inside scripts/vdesk only";
    }
};

// Missing pieces stop the start with one line, before any window when it is
// the sound that is missing, and the audio output, if it opened, stays quiet.
TEST_F(Faults, StartUpFailuresStopWithOneLine) {
    const struct {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string message_start; // the whole line when it ends in "\n"
    } rows[] = {
        {"no X display", {{"DISPLAY", ""}}, "failed to initialize GLFW: Internal\n"},
        // libwayland would add a line of its own about the runtime folder if
        // the program looked for a compositor there.
        {"neither an X nor a Wayland display, no runtime folder",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}},
         "failed to initialize GLFW: Internal\n"},
        {"a Wayland display no compositor serves",
         {{"WAYLAND_DISPLAY", scratch_path("no-compositor.sock")}},
         "failed to initialize GLFW: Internal\n"},
        {"no 4.6 context",
         {{"MESA_GL_VERSION_OVERRIDE", "4.5"}, {"MESA_GLSL_VERSION_OVERRIDE", "450"}},
         "failed to create window\n"},
        {"no sound server", {{"PULSE_SERVER", "unix:" + scratch_path("nobody-listens.sock")}}, "no audio output: "},
    };
    XDesktop desktop;
    for (const auto& row : rows) {
        ChildProcess demo({ORVEL_BINARY}, row.environment);
        bool window_seen = false;
        std::optional<int> status;
        const auto deadline = Clock::now() + 60s;
        while (!status && Clock::now() < deadline) {
            window_seen = window_seen || desktop.find_window("Orvel").has_value();
            status = demo.wait_for_exit(10ms);
        }
        ASSERT_TRUE(status.has_value()) << row.what << ": hangs";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - demo.started());
        std::cout << "fault table: " << row.what << ": exit " << *status << " after " << took.count()
                  << " ms from the start\n";
        RecordProperty(row.what, std::to_string(took.count()) + " ms");

        EXPECT_EQ(*status, 1) << row.what;
        EXPECT_FALSE(window_seen) << row.what;
        EXPECT_EQ(demo.out(), "") << row.what;
        const std::string& err = demo.err();
        if (row.message_start.ends_with('\n')) {
            EXPECT_EQ(err, row.message_start) << row.what;
        } else {
            EXPECT_TRUE(err.starts_with(row.message_start)) << row.what << ": " << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << row.what << ": more than one line: " << err;
        }
    }
}

TEST_F(Faults, StopRequestsEndTheRunInOrderAndNeverHang) {
    const auto close = [](const XDesktop& desktop, unsigned long window, const ChildProcess&) {
        desktop.request_close(window);
    };
    const auto signal = [](int number) {
        return [number](const XDesktop&, unsigned long, const ChildProcess& demo) { demo.signal(number); };
    };
    const Row rows[] = {
        {"close request during start-up", When::StartUp, close, 0},
        {"close request mid-run", When::MidRun, close, 0},
        {"SIGINT during start-up", When::StartUp, signal(SIGINT), 128 + SIGINT},
        {"SIGINT mid-run", When::MidRun, signal(SIGINT), 128 + SIGINT},
        {"SIGTERM mid-run", When::MidRun, signal(SIGTERM), 128 + SIGTERM},
        {"SIGHUP mid-run", When::MidRun, signal(SIGHUP), 128 + SIGHUP},
    };
    const std::string closing = std::string(orvel::audio::audio_output_closing_notice) + "\n";
    XDesktop desktop;
    for (const Row& row : rows) {
        ChildProcess demo({ORVEL_BINARY}, {});
        // Start-up: the window exists but the set-up behind it (shaders,
        // mesh, first frame) is still running.
        const auto window = desktop.wait_for_window("Orvel", 20s);
        ASSERT_TRUE(window.has_value()) << row.what << ": no window" << demo.err();
        if (row.when == When::MidRun) {
            ASSERT_TRUE(demo.wait_for_stdout("Program: ", 20s)) << row.what << demo.err();
            std::this_thread::sleep_until(demo.started() + 4s);
        }
        const auto fault_at = Clock::now();
        row.fault(desktop, *window, demo);
        const auto status = demo.wait_for_exit(20s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fault_at);
        ASSERT_TRUE(status.has_value()) << row.what << ": still running 20 s after the fault";
        std::cout << "fault table: " << row.what << ": exit " << *status << " after " << took.count() << " ms\n";
        RecordProperty(row.what, std::to_string(took.count()) + " ms");

        EXPECT_EQ(*status, row.status) << row.what << "\n" << demo.err();
        // Released as for a close request: the whole set-up ran and printed,
        // and the output closed last, announcing it, with nothing else said.
        EXPECT_NE(demo.out().find("Program: LinkedProgram"), std::string::npos) << row.what;
        EXPECT_EQ(demo.err(), closing) << row.what;
        // The window went with the process.
        EXPECT_FALSE(desktop.find_window("Orvel").has_value()) << row.what;
    }
}

} // namespace
