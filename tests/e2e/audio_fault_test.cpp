#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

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
using orvel::testing::ScreenImage;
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
        daemon_.emplace(std::vector<std::string>{"/usr/bin/pulseaudio", "--system", "--daemonize=no",
                                                 "--use-pid-file=no", "--disallow-exit", "--exit-idle-time=-1",
                                                 "--disallow-module-loading=no", "-n",
                                                 "--load=module-native-protocol-unix socket=" + socket_ +
                                                     " auth-anonymous=1",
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

// The middle third of the screen, full width.
ScreenImage band(const XDesktop& desktop) { return desktop.grab(0, 360, 1920, 360); }

// The share of near-black pixels.
double dark_share(const ScreenImage& image) {
    std::size_t dark = 0;
    for (const auto& p : image.pixels) {
        if (p.red <= 2 && p.green <= 2 && p.blue <= 2) ++dark;
    }
    return static_cast<double>(dark) / static_cast<double>(image.pixels.size());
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
// together once the server is back, and the run ends normally. The scene keeps
// turning by the wall clock, so a held picture shows in the timeline: its
// music-timed sections come as much later as the music was held. Unheld, the
// screen is black by 101.5 s of the run (the fade starts at 99.375 s of
// music); held for most of a 4 s stall, the lone flamingo still stands in the
// sky then.
TEST(AudioFault, SoundServerStalledMidRunHoldsThePictureWithTheMusicAndRecovers) {
    constexpr auto stall = 4s;
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << "the private sound server did not come up";
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, server.environment());
    ASSERT_TRUE(wait_for_window(desktop, demo, 20s).has_value()) << demo.err();

    wait_until(demo, demo.started() + 20s);
    server.signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    wait_until(demo, stopped + stall);
    server.signal(SIGCONT);
    ASSERT_FALSE(demo.wait_for_exit(100ms).has_value()) << "stopped during the stall: " << demo.err();

    wait_until(demo, demo.started() + 101500ms);
    ASSERT_FALSE(demo.wait_for_exit(10ms).has_value()) << "ended early: " << demo.err();
    const double dark = dark_share(band(desktop));
    std::cout << "dark share at 101.5 s: " << dark << "\n";
    EXPECT_LT(dark, 0.5) << "the timeline ran on while the music stood still";

    const auto status = demo.wait_for_exit(60s);
    const auto took = std::chrono::steady_clock::now() - demo.started();
    ASSERT_TRUE(status.has_value()) << "still running 60 s after the look at 101.5 s";
    std::cout << "run took " << ms_between(demo.started(), std::chrono::steady_clock::now()) << " ms\n";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_EQ(demo.err(), closing_notice + "\n");
    EXPECT_GE(took, 105s);
}

} // namespace
