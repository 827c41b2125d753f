#pragma once

#include <functional>

namespace orvel::main {

// The process around a program's `body`, which opens, runs and releases
// everything and returns the exit status. An allocation failure is a fatal
// stop from the moment it happens. A fatal stop, a failed allocation or any
// other exception unwinds everything `body` holds, in reverse order, and ends
// in one line on standard error and status 1. Ctrl-C, SIGTERM and SIGHUP are
// noted while `body` runs (it sees them as a close request); once it has
// returned and released everything, the noted signal ends the process as it
// would have. Freed heap memory stays with the process (see
// core/heap_policy.hpp). Returns the exit status. Both programs run inside
// it: the demo and the capture.
int run_process(const std::function<int()>& body);

// For a body without a status of its own (the demo's `play_demo`): 0 when
// it returns.
int run_process(void (*body)());

} // namespace orvel::main
