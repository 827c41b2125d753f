/*
 * Puts the calling thread under SCHED_FIFO only when another thread of this process already runs
 * real-time, trying the wanted priority and then the RLIMIT_RTPRIO ceiling. raise_to_realtime
 * reaches the system only through the Scheduler interface, so a test can substitute it.
 */
#include "audio/thread_priority.hpp"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvel::audio {

namespace {

class SystemScheduler final : public Scheduler {
public:
    [[nodiscard]] int set_fifo(int priority) const noexcept override {
        sched_param param{};
        param.sched_priority = priority;
        return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    [[nodiscard]] unsigned long rtprio_limit() const noexcept override {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) return 0;
        // An unlimited RLIMIT_RTPRIO becomes ULONG_MAX, so it compares as at least any wanted
        // priority and causes no retry.
        return limit.rlim_cur == RLIM_INFINITY ? ULONG_MAX : static_cast<unsigned long>(limit.rlim_cur);
    }
    [[nodiscard]] bool another_thread_realtime() const noexcept override {
        DIR* tasks = opendir("/proc/self/task");
        if (tasks == nullptr) return false;
        const long self = syscall(SYS_gettid);
        bool found = false;
        while (const dirent* entry = readdir(tasks)) {
            // The "." and ".." entries parse to 0 and are skipped with the caller's own thread id.
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid <= 0 || tid == self) continue;
            const int policy = sched_getscheduler(static_cast<pid_t>(tid)) & ~SCHED_RESET_ON_FORK;
            if (policy == SCHED_FIFO || policy == SCHED_RR) {
                found = true;
                break;
            }
        }
        closedir(tasks);
        return found;
    }
};

} // namespace

const Scheduler& system_scheduler() noexcept {
    static const SystemScheduler scheduler;
    return scheduler;
}

int raise_to_realtime(int wanted, const Scheduler& scheduler) noexcept {
    if (wanted <= 0 || !scheduler.another_thread_realtime()) return 0;
    if (scheduler.set_fifo(wanted) == 0) return wanted;
    // Refused with a limit that allows it: no privilege is missing, the
    // system has no real-time time to give (a control group without a
    // real-time budget); a lower priority would be refused as well.
    const unsigned long limit = scheduler.rtprio_limit();
    // For example, with wanted 20 a limit of 10 retries at 10, while a limit of 0, 20 or 95 gives
    // up at once.
    if (limit == 0 || limit >= static_cast<unsigned long>(wanted)) return 0;
    const int allowed = static_cast<int>(limit);
    return scheduler.set_fifo(allowed) == 0 ? allowed : 0;
}

} // namespace orvel::audio
