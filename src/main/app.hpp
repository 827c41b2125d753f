#pragma once

namespace orvel::main {

// The program's whole life: start-up, the frame loop, shutdown. A start-up
// failure is a fatal stop (see core/fatal.hpp).
void run();

} // namespace orvel::main
