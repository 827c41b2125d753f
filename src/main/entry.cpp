#include "main/entry.hpp"

#include "core/fatal.hpp"
#include "core/interrupt.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace orvel::main {

int run_process(void (*body)()) {
    std::set_new_handler(out_of_memory_stop);
    int status = EXIT_SUCCESS;
    {
        const interrupt::Guard interrupts;
        try {
            body();
        } catch (const FatalStop&) {
            // The message is already on standard error and everything is released.
            status = EXIT_FAILURE;
        } catch (const std::bad_alloc&) {
            report_out_of_memory();
            status = EXIT_FAILURE;
        } catch (const std::exception& error) {
            fmt::print(stderr, "unexpected error: {}\n", error.what());
            status = EXIT_FAILURE;
        } catch (...) {
            std::fputs("unexpected error\n", stderr);
            status = EXIT_FAILURE;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Released in order as for a close request; now the signal ends the
    // process as it would have, so the shell sees the usual status.
    if (status == EXIT_SUCCESS) interrupt::reraise_noted();
    return status;
}

} // namespace orvel::main
