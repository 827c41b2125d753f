#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

namespace orvel::bench {

// The machines these run on are shared, so frames are timed in CPU time of
// this thread: being descheduled does not count against the code measured.
inline double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// With --benchmark_repetitions, the fastest repetition: on a shared machine
// the mean mostly measures the neighbours.
inline double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

} // namespace orvel::bench
