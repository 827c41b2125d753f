#include "core/fatal.hpp"
#include "main/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

int main() {
    try {
        orvel::main::run();
    } catch (const orvel::FatalStop&) {
        // The message is already on standard error and everything is released.
        return EXIT_FAILURE;
    } catch (const std::bad_alloc&) {
        std::fputs("out of memory\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
