/*
 * Runs the demo inside run_process, which exits 0 once play_demo returns.
 */
#include "main/app.hpp"
#include "main/entry.hpp"

int main() { return orvel::main::run_process(orvel::main::play_demo); }
