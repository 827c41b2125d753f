#include "audio/audio.hpp"
#include "e2e/child_process.hpp"
#include "e2e/music_start.hpp"
#include "e2e/x_desktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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

// How long a wait for the program may take before it counts as hung.
constexpr std::chrono::milliseconds hang_guard = 60s;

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
        const auto latency_deadline = std::chrono::steady_clock::now() + 10s;
        while (!low_latency() && std::chrono::steady_clock::now() < latency_deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ready_ = low_latency();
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
    bool run_pactl(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> argv{"/usr/bin/pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess pactl(argv, environment());
        const auto status = pactl.wait_for_exit(5s);
        if (out != nullptr) *out = pactl.out();
        return status == 0;
    }

    // The sink renders in small steps: its latency is under 50 ms.
    bool low_latency() const {
        std::string sinks;
        if (!run_pactl({"list", "sinks"}, &sinks)) return false;
        const auto at = sinks.find("Latency: ");
        if (at == std::string::npos) return false;
        return std::strtol(sinks.c_str() + at + 9, nullptr, 10) < 50000;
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

// Watches the sky's green until `seen` holds for it, reading the program's
// output meanwhile; the green then, or nothing if the program ended or the
// hang guard passed first.
template <typename Predicate>
std::optional<int> watch_sky(ChildProcess& demo, const XDesktop& desktop, Predicate seen) {
    const auto deadline = std::chrono::steady_clock::now() + hang_guard;
    while (std::chrono::steady_clock::now() < deadline) {
        const int green = sky_green(desktop);
        if (seen(green)) return green;
        if (demo.wait_for_exit(20ms).has_value()) return std::nullopt;
    }
    return std::nullopt;
}

// The sky's green once it has stayed put for `still`.
std::optional<int> wait_for_still_sky(ChildProcess& demo, const XDesktop& desktop, std::chrono::milliseconds still) {
    int steady = sky_green(desktop);
    auto since = std::chrono::steady_clock::now();
    return watch_sky(demo, desktop, [&](int green) {
        const auto now = std::chrono::steady_clock::now();
        if (std::abs(green - steady) > 2) {
            steady = green;
            since = now;
        }
        return now - since >= still;
    });
}

const std::string closing_notice = std::string(orvel::audio::audio_output_closing_notice);

TEST(AudioFault, SoundServerKilledMidRunStopsAtOnceWithTheReason) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << "the private sound server did not come up";
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, server.environment());
    ASSERT_TRUE(wait_for_window(desktop, demo, hang_guard).has_value()) << demo.err();
    const auto music_zero = orvel::testing::music_start(desktop, hang_guard);
    ASSERT_TRUE(music_zero.has_value()) << "the music never started";
    wait_until(demo, *music_zero + 4s);

    // The music stands still without a server, so a program that missed the
    // loss would never end on its own: the wait is a hang guard, and how
    // long the exit took is measured and reported.
    server.signal(SIGKILL);
    const auto fault = std::chrono::steady_clock::now();
    const auto status = demo.wait_for_exit(hang_guard);
    const auto exited = std::chrono::steady_clock::now();
    ASSERT_TRUE(status.has_value()) << "still running a minute after the sound server died";
    std::cout << "sound server killed: exit " << ms_between(fault, exited) << " ms later\n";
    RecordProperty("exit_after_kill_ms", std::to_string(std::llround(ms_between(fault, exited))));
    EXPECT_NE(*status, 0);
    EXPECT_NE(demo.err().find("audio output lost: "), std::string::npos) << demo.err();
    EXPECT_EQ(demo.err().find(closing_notice), std::string::npos) << demo.err();
}

// A server that stops answering for a while is not a lost output: the music
// stands still and the picture, which follows the music, with it; both go on
// together once the server is back, and the run ends normally. The scene turns
// by the wall clock, so the picture's music time is read from the fade to
// black: the sky's green is its brightness times the fade, which falls
// evenly from 1 at 95.625 s of music to 0 at 99.375 s. The server stops at
// 96 s of music, in the fade; the picture must then come to rest (the device
// may first report its last second or so of queued audio as heard) well
// before black, and the server goes on only once it has. Unheld, the fade
// would run to black during the stall. The median of the four corners
// stands for the sky, since the last camera jump can put the flamingo in
// one of them. Each wait is for what the screen shows, with a hang guard,
// and the times are reported, so a loaded machine makes the test slower,
// not wrong.
TEST(AudioFault, SoundServerStalledMidRunHoldsThePictureWithTheMusicAndRecovers) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << "the private sound server did not come up";
    XDesktop desktop;
    ChildProcess demo({ORVEL_BINARY}, server.environment());
    ASSERT_TRUE(wait_for_window(desktop, demo, hang_guard).has_value()) << demo.err();
    const auto music_zero = orvel::testing::music_start(desktop, hang_guard);
    ASSERT_TRUE(music_zero.has_value()) << "the music never started";

    wait_until(demo, *music_zero + 96s);
    const int at_stop = sky_green(desktop);
    server.signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    const auto held = wait_for_still_sky(demo, desktop, 1500ms);
    const auto settled = std::chrono::steady_clock::now();
    server.signal(SIGCONT);
    const auto resumed = std::chrono::steady_clock::now();
    ASSERT_TRUE(held.has_value()) << "the picture never came to rest while the music stood still";
    std::cout << "sky green " << at_stop << " at the stop, held at " << *held << " (still for 1.5 s "
              << ms_between(stopped, settled) << " ms after the stop)\n";
    EXPECT_GT(*held, 40) << "the fade went on while the music stood still";

    const auto going_on = watch_sky(demo, desktop, [&](int green) { return green <= *held - 30; });
    ASSERT_TRUE(going_on.has_value()) << "the fade did not go on with the music";
    std::cout << "the fade went on: green " << *going_on << " " << ms_between(resumed, std::chrono::steady_clock::now())
              << " ms after the server did\n";
    RecordProperty("held_green", std::to_string(*held));

    const auto status = demo.wait_for_exit(hang_guard);
    const auto took = std::chrono::steady_clock::now() - demo.started();
    ASSERT_TRUE(status.has_value()) << "still running a minute after the stall";
    std::cout << "run took " << ms_between(demo.started(), std::chrono::steady_clock::now()) << " ms\n";
    EXPECT_EQ(*status, 0) << demo.err();
    EXPECT_EQ(demo.err(), closing_notice + "\n");
    EXPECT_GE(took, 105s);
}

} // namespace
