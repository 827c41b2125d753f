// What the output thread decides about its priority, on a scheduler the test
// plays: which priorities it asks for, in which order, and what it keeps.
#include "audio/thread_priority.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace orvel::audio {
namespace {

// Grants SCHED_FIFO up to `highest_granted` (0: none) and records each request.
class FakeScheduler final : public Scheduler {
public:
    FakeScheduler(int highest_granted, unsigned long limit, bool server_realtime = true)
        : highest_granted_(highest_granted), limit_(limit), server_realtime_(server_realtime) {}

    [[nodiscard]] int set_fifo(int priority) const noexcept override {
        asked_.push_back(priority);
        return priority <= highest_granted_ ? 0 : EPERM;
    }
    [[nodiscard]] unsigned long rtprio_limit() const noexcept override { return limit_; }
    [[nodiscard]] bool another_thread_realtime() const noexcept override { return server_realtime_; }

    [[nodiscard]] const std::vector<int>& asked() const { return asked_; }

private:
    int highest_granted_;
    unsigned long limit_;
    bool server_realtime_;
    mutable std::vector<int> asked_;
};

TEST(OutputThreadPriority, TakesWhatTheSystemAllowsAndOtherwiseStaysNormal) {
    const struct {
        std::string name;
        int highest_granted;
        unsigned long limit;
        int taken;
        std::vector<int> asked;
    } cases[] = {
        {"privileged", 99, 0, output_thread_priority, {output_thread_priority}},
        {"a limit above the priority", 99, 95, output_thread_priority, {output_thread_priority}},
        {"an unlimited limit", 99, ULONG_MAX, output_thread_priority, {output_thread_priority}},
        {"a lower limit", 5, 5, 5, {output_thread_priority, 5}},
        {"a limit of 1", 1, 1, 1, {output_thread_priority, 1}},
        {"no privilege and no limit", 0, 0, 0, {output_thread_priority}},
        // A control group without a real-time budget refuses whatever the limit says.
        {"refused within a lower limit", 0, 5, 0, {output_thread_priority, 5}},
        {"refused within a higher limit", 0, 99, 0, {output_thread_priority}},
    };
    for (const auto& c : cases) {
        const FakeScheduler scheduler(c.highest_granted, c.limit);
        testing::internal::CaptureStderr();
        const int taken = raise_to_realtime(output_thread_priority, scheduler);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name << ": says nothing";
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(scheduler.asked(), c.asked) << c.name;
    }
}

// Nothing is asked for when none is wanted, nor beside a sound server's
// thread at normal priority, which a real-time writer would keep waiting.
TEST(OutputThreadPriority, AsksForNothingWhenNoneIsWantedOrTheServerThreadIsNormal) {
    const struct {
        std::string name;
        int wanted;
        bool server_realtime;
    } cases[] = {
        {"none wanted", 0, true},
        {"a sound server's thread at normal priority", output_thread_priority, false},
    };
    for (const auto& c : cases) {
        const FakeScheduler scheduler(99, 99, c.server_realtime);
        EXPECT_EQ(raise_to_realtime(c.wanted, scheduler), 0) << c.name;
        EXPECT_TRUE(scheduler.asked().empty()) << c.name;
    }
}

// On the machine itself, whatever it allows: what the call reports is what
// the thread then runs at.
TEST(OutputThreadPriority, ReportsThePriorityTheThreadRunsAt) {
    int taken = -1;
    int policy = -1;
    sched_param param{};
    std::thread([&] {
        taken = raise_to_realtime(output_thread_priority, system_scheduler());
        pthread_getschedparam(pthread_self(), &policy, &param);
    }).join();
    if (taken == 0) {
        EXPECT_EQ(policy, SCHED_OTHER);
    } else {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, taken);
        EXPECT_LE(taken, output_thread_priority);
    }
}

} // namespace
} // namespace orvel::audio
