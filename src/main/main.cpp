#include "main/app.hpp"
#include "main/entry.hpp"

int main() { return orvel::main::run_program(orvel::main::run); }
