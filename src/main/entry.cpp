#include "main/entry.hpp"

#include "core/fatal.hpp"
#include "core/heap_policy.hpp"
#include "core/interrupt.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace orvel::main {

int run_process(const std::function<int()>& body) {
    std::set_new_handler(out_of_memory_stop);
    // Both programs draw every frame, on a software rasterizer too.
    heap::keep_freed_memory();
    int status = EXIT_FAILURE;
    bool returned = false;
    {
        const interrupt::Guard interrupts;
        try {
            status = body();
            returned = true;
        } catch (const FatalStop&) {
            // The message is already on standard error and everything is released.
        } catch (const std::bad_alloc&) {
            report_out_of_memory();
        } catch (const std::exception& error) {
            fmt::print(stderr, "unexpected error: {}\n", error.what());
        } catch (...) {
            std::fputs("unexpected error\n", stderr);
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Released in order as for a close request; now the signal ends the
    // process as it would have, so the shell sees the usual status. A stop
    // that unwound keeps its failure status.
    if (returned) interrupt::reraise_noted();
    return status;
}

int run_process(void (*body)()) {
    return run_process([body] {
        body();
        return EXIT_SUCCESS;
    });
}

} // namespace orvel::main
