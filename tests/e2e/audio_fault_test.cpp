#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

// The real program playing on a sound server of the test's own, which the
// test then kills or stops while the music plays. The desktop's shared server
// is never touched: other tests play on it at the same time.
namespace {

using namespace std::chrono_literals;
using orvel::testing::ChildProcess;
using orvel::testing::XDesktop;

// A PulseAudio daemon started the way scripts/vdesk starts the shared one:
// a null sink with a recorder on its monitor, so that it renders in small
// steps and a new stream starts at once.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        const char* desk = std::getenv("ORVEL_VDESK_DIR");
        std::string pattern = std::string(desk != nullptr ? desk : "/tmp") + "/audio-fault.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        // The daemon drops root in system mode: its socket directory must be writable by the pulse user.
        chmod(dir_.c_str(), 01777);
        socket_ = dir_ + "/pulse.sock";
        daemon_.emplace(
            std::vector<std::string>{"/usr/bin/pulseaudio", "--system", "--daemonize=no", "--use-pid-file=no",
                                     "--disallow-exit", "--exit-idle-time=-1", "--disallow-module-loading=no", "-n",
                                     "--load=module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1",
                                     "--load=module-null-sink sink_name=fault rate=48000 channels=2"},
            environment());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!run_pactl({"info"}) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
        if (!run_pactl({"set-default-sink", "fault"})) return;
        keeper_.emplace(std::vector<std::string>{"/usr/bin/parec", "--device=fault.monitor", "--latency-msec=20",
                                                 "--format=s16le", "--rate=48000", "--channels=2", "--raw",
                                                 "/dev/null"},
                        environment());
        // The sink's latency drops once the recorder runs.
        std::this_thread::sleep_for(500ms);
        ready_ = run_pactl({"info"});
    }

    ~PrivateSoundServer() {
        keeper_.reset();
        daemon_.reset();
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::map<std::string, std::string> environment() const {
        return {{"PULSE_SERVER", "unix:" + socket_}};
    }
    // The daemon alone: the recorder is only a client of it.
    void signal(int number) const { daemon_->signal(number); }

private:
    bool run_pactl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{"/usr/bin/pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess pactl(argv, environment());
        const auto status = pactl.wait_for_exit(5s);
        return status == 0;
    }

    std::string dir_;
    std::string socket_;
    std::optional<ChildProcess> daemon_;
    std::optional<ChildProcess> keeper_;
    bool ready_ = false;
};

std::optional<unsigned long> wait_for_window(const XDesktop& desktop, ChildProcess& demo,
                                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto window = desktop.find_window("Orvel")) return window;
        if (demo.wait_for_exit(100ms).has_value()) return std::nullopt;
    }
    return std::nullopt;
}

// Keeps reading the program's output while time passes.
void wait_until(ChildProcess& demo, std::chrono::steady_clock::time_point when) {
    while (std::chrono::steady_clock::now() < when) {
        if (demo.wait_for_exit(20ms).has_value()) return;
    }
}

// The sky's green: the median of the four corners' green.
int sky_green(const XDesktop& desktop) {
    std::array<int, 4> greens{desktop.pixel(0, 0).green, desktop.pixel(1919, 0).green, desktop.pixel(0, 1079).green,
                              desktop.pixel(1919, 1079).green};
    std::sort(greens.begin(), greens.end());
    return (greens[1] + greens[2]) / 2;
}

double ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

const std::string closing_notice = std::string(orvel::audio::audio_output_closing_notice);

TEST(AudioFault, SoundServerKilledMidRunStopsAtOnceWithTheReason) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << "the private sound server did not come up";
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, server.environment());
    ASSERT_TRUE(wait_for_window(desktop, demo, 20s).has_value()) << demo.err();
    wait_until(demo, demo.started() + 6s);

    server.signal(SIGKILL);
    const auto fault = std::chrono::steady_clock::now();
    const auto status = demo.wait_for_exit(20s);
    const auto exited = std::chrono::steady_clock::now();
    ASSERT_TRUE(status.has_value()) << "still running 20 s after the sound server died";
    std::cout << "sound server killed: exit " << ms_between(fault, exited) << " ms later\n";
    EXPECT_NE(*status, 0);
    EXPECT_NE(demo.err().find("audio output lost: "), std::string::npos) << demo.err();
    EXPECT_EQ(demo.err().find(closing_notice), std::string::npos) << demo.err();
    EXPECT_LT(ms_between(fault, exited), 5000.0) << "the loss was noticed late";
}

// A server that stops answering for a while is not a lost output: the music
// stands still and the picture, which follows the music, with it; both go on
// together once the server is back, and the run ends normally. The scene turns
// by the wall clock, so the picture's music time is read from the fade to
// black: the sky's green is 0.9 * 255 times the fade, which falls evenly from
// 1 at 95.625 s of music to 0 at 99.375 s. A stall from 96 s of the run holds
// the fade where it stood (the device may report its last second of queued
// audio as heard first); unheld, it would fall by half in the 2 s between
// the looks. The median of the four corners stands for the sky, since a
// camera jump can put the flamingo in one of them.
TEST(AudioFault, SoundServerStalledMidRunHoldsThePictureWithTheMusicAndRecovers) {
    constexpr auto stall = 4s;
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << "the private sound server did not come up";
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, server.environment());
    ASSERT_TRUE(wait_for_window(desktop, demo, 20s).has_value()) << demo.err();

    wait_until(demo, demo.started() + 96s);
    server.signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    wait_until(demo, stopped + 1500ms);
    const int held_early = sky_green(desktop);
    wait_until(demo, stopped + 3500ms);
    const int held_late = sky_green(desktop);
    wait_until(demo, stopped + stall);
    server.signal(SIGCONT);
    const auto resumed = std::chrono::steady_clock::now();
    wait_until(demo, resumed + 2s);
    const int going_on = sky_green(desktop);
    std::cout << "sky green: " << held_early << " and " << held_late << " during the stall, " << going_on
              << " 2 s after it\n";
    EXPECT_NEAR(held_late, held_early, 8) << "the fade went on while the music stood still";
    EXPECT_GT(held_late, 60) << "the fade was nearly over before the stall";
    EXPECT_LT(going_on, held_late - 30) << "the fade did not go on with the music";

    const auto status = demo.wait_for_exit(60s);
    const auto took = std::chrono::steady_clock::now() - demo.started();
    ASSERT_TRUE(status.has_value()) << "still running 60 s after the stall";
    std::cout << "run took " << ms_between(demo.started(), std::chrono::steady_clock::now()) << " ms\n";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_EQ(demo.err(), closing_notice + "\n");
    EXPECT_GE(took, 105s);
}

} // namespace
