#include "audio/audio.hpp"
#include "core/fatal.hpp"
#include "core/interrupt.hpp"
#include "main/entry.hpp"
#include "support/fail_allocation.hpp"
#include "support/forked.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

// The entry point's contract, seen from outside a process: what it writes to
// standard error and how the process ends. Each case runs in a forked child,
// since a fatal stop or a signal belongs to the whole process.
namespace {

using namespace std::chrono_literals;
using orvel::audio::audio_output_closing_notice;

// A device that takes everything at once: enough for a real output whose
// destructor announces a normal close.
class SilentDevice final : public orvel::audio::PcmDevice {
public:
    [[nodiscard]] orvel::audio::PcmFormat format() const noexcept override { return {48000, 2, 480, 2880}; }
    std::expected<std::size_t, orvel::audio::PcmFailure> wait_writable(std::chrono::milliseconds) override {
        std::this_thread::sleep_for(1ms);
        return 480;
    }
    std::expected<std::size_t, orvel::audio::PcmFailure> write(std::span<const float> interleaved) override {
        return interleaved.size() / 2;
    }
    std::expected<orvel::audio::PcmTiming, orvel::audio::PcmFailure> timing() override {
        return orvel::audio::PcmTiming{0, std::chrono::steady_clock::now()};
    }
    orvel::audio::PcmRecovery recover(orvel::audio::PcmFailure) override { return orvel::audio::PcmRecovery::Resumed; }
    void drop() noexcept override {}
};

orvel::audio::AudioOutput open_output() {
    auto output = orvel::audio::AudioOutput::open_with(std::make_unique<SilentDevice>());
    if (!output) std::abort();
    return std::move(*output);
}

using Outcome = orvel::testing::ForkedOutcome;
using orvel::testing::fail_an_allocation;

Outcome run_in_child(void (*body)()) {
    return orvel::testing::run_forked([body] { return orvel::main::run_process(body); });
}

// Waits, as the frame loop does, until the noted signal reads as a close request.
void wait_for_the_note() {
    for (int i = 0; i < 2000 && orvel::interrupt::noted() == 0; ++i) std::this_thread::sleep_for(1ms);
    if (orvel::interrupt::noted() == 0) throw std::runtime_error("the signal was not noted");
}

TEST(Entry, EveryEndingExplainsItselfOnce) {
    const std::string closing = std::string(audio_output_closing_notice) + "\n";
    const struct {
        const char* what;
        void (*body)();
        int exit_code;
        std::string err;
    } cases[] = {
        {"a normal close", [] { auto output = open_output(); }, 0, closing},
        {"a fatal stop",
         [] {
             auto output = open_output();
             orvel::fatal("the demo cannot go on");
         },
         1, "the demo cannot go on\n"},
        {"an allocation failure",
         [] {
             auto output = open_output();
             fail_an_allocation();
         },
         1, "out of memory\n"},
        {"a bad_alloc thrown without the handler", [] { throw std::bad_alloc(); }, 1, "out of memory\n"},
        {"another exception, past the unwinding mark",
         [] {
             auto output = open_output();
             const orvel::StopOnUnwind unwinding;
             throw std::runtime_error("a surprise");
         },
         1, "unexpected error: a surprise\n"},
        {"something that is not an exception", [] { throw 42; }, 1, "unexpected error\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_in_child(c.body);
        EXPECT_EQ(outcome.signal, 0) << c.what;
        EXPECT_EQ(outcome.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
    }
}

// The signal is noted, the body finishes and releases as for a close
// request (the output announces its close), then the signal ends the process.
TEST(Entry, InterruptsEndTheRunThenTheProcess) {
    const std::string closing = std::string(audio_output_closing_notice) + "\n";
    const struct {
        int signal;
        void (*body)();
    } cases[] = {
        {SIGINT,
         [] {
             auto output = open_output();
             ::kill(::getpid(), SIGINT);
             wait_for_the_note();
         }},
        {SIGTERM,
         [] {
             auto output = open_output();
             ::kill(::getpid(), SIGTERM);
             wait_for_the_note();
         }},
        {SIGHUP,
         [] {
             auto output = open_output();
             ::kill(::getpid(), SIGHUP);
             wait_for_the_note();
         }},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_in_child(c.body);
        EXPECT_EQ(outcome.signal, c.signal) << strsignal(c.signal) << ": exit code " << outcome.exit_code;
        EXPECT_EQ(outcome.err, closing) << strsignal(c.signal);
    }
}

// A body with a status of its own (the capture's) passes it on; one that
// returns after a noted signal, whatever its status, lets the signal end the
// process.
TEST(Entry, ABodysOwnStatusIsPassedOnUnlessASignalCame) {
    const Outcome usage = orvel::testing::run_forked([] { return orvel::main::run_process([] { return 2; }); });
    EXPECT_EQ(usage.signal, 0);
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_EQ(usage.err, "");
    const Outcome interrupted = orvel::testing::run_forked([] {
        return orvel::main::run_process([] {
            ::kill(::getpid(), SIGTERM);
            wait_for_the_note();
            return 1;
        });
    });
    EXPECT_EQ(interrupted.signal, SIGTERM) << "exit code " << interrupted.exit_code;
}

// A failed run keeps its failure status even when a signal came too.
TEST(Entry, AFailureAfterAnInterruptStillReportsTheFailure) {
    const Outcome outcome = run_in_child([] {
        ::kill(::getpid(), SIGTERM);
        wait_for_the_note();
        orvel::fatal("release failed");
    });
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "release failed\n");
}

} // namespace
