#pragma once

namespace orvel::main {

// The process around a program's `body` (the demo's is `play_demo`), which opens, plays and releases
// everything: an allocation failure is a fatal stop from the moment it
// happens; Ctrl-C, SIGTERM and SIGHUP are noted while `body` runs (it sees
// them as a close request) and end the process once everything is
// released; no exception leaves unexplained. Returns the exit status.
int run_process(void (*body)());

} // namespace orvel::main
