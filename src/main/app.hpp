#pragma once

namespace orvel::main {

// The demo itself: start-up, the frame loop, shutdown. A start-up failure is
// a fatal stop (see core/fatal.hpp). The process around it (new-handler,
// signals, exit status) is `run_process` in main/entry.hpp.
void play_demo();

} // namespace orvel::main
