#pragma once

namespace orvel::audio {

// The real-time priority the output thread asks for. Any SCHED_FIFO priority
// puts it ahead of every ordinary thread, so a busy machine does not keep it
// from refilling the device; a low one keeps it below the sound server's
// threads (PipeWire's plugin runs its own thread in our process at 88) and
// the system's interrupt threads (50).
inline constexpr int output_thread_priority = 20;

// What the system offers a thread: calls a test can replace.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // SCHED_FIFO at `priority` for the calling thread; 0, or an errno.
    [[nodiscard]] virtual int set_fifo(int priority) const noexcept = 0;
    // RLIMIT_RTPRIO: the highest real-time priority the process may take
    // without privilege (0 for none).
    [[nodiscard]] virtual unsigned long rtprio_limit() const noexcept = 0;
    // Whether a thread of this process other than the caller already runs
    // at a real-time priority: the sound server's plugin's, where it has one.
    [[nodiscard]] virtual bool another_thread_realtime() const noexcept = 0;

protected:
    Scheduler() = default;
    Scheduler(const Scheduler&) = default;
    Scheduler& operator=(const Scheduler&) = default;
};

// The running system's scheduler.
[[nodiscard]] const Scheduler& system_scheduler() noexcept;

// Puts the calling thread under SCHED_FIFO at `wanted` where the system
// allows it, else at the lower priority RLIMIT_RTPRIO allows, else leaves it
// at normal priority. Only beside a sound server's thread that runs at a
// real-time priority itself (PipeWire's plugin's): above a client thread at
// normal priority (PulseAudio's plugin's), the writer kept it waiting, the
// device's delay reports went stale and the music clock fell 50 to 86 ms
// behind the sound on a loaded machine. Says nothing either way: a thread at
// normal priority plays as well on an idle machine. Returns the priority
// taken, 0 for none.
int raise_to_realtime(int wanted, const Scheduler& scheduler) noexcept;

} // namespace orvel::audio
