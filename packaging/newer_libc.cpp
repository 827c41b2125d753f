// The static C++ runtime linked into the release's programs was built against
// a newer C library than glibc 2.31, which the programs are linked against
// and which lacks two things that runtime refers to. Both are supplied here,
// each doing what the newer C library's does, and hidden: not exported, so
// that the system's C library and every library loaded beside the programs
// keep their own (Debian 11's libXdmcp, say, takes arc4random from libbsd).
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {

// glibc 2.32 and newer tell the C++ runtime whether the process has only ever
// had one thread; while it has, reference counts (shared_ptr, locales) may
// skip their atomic instructions. This one says "threads may exist" for the
// whole run, so the runtime always takes its atomic path: correct in every
// process, only forgoing a shortcut before the first thread starts (the demo
// starts its audio thread at once).
[[gnu::visibility("hidden")]] extern char __libc_single_threaded;
char __libc_single_threaded = 0;

// std::random_device refers to arc4random (glibc 2.36), and comes along with
// the runtime's exception classes, whose strings share its object file. The
// programs never construct one (the timeline seeds itself with getrandom),
// but should it be used, this is what glibc's is: 32 bits from the kernel's
// generator, waiting out interruptions, and, as arc4random has no way to
// report a failure, ending the process when the kernel gives none.
[[gnu::visibility("hidden")]] std::uint32_t arc4random() noexcept;
std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    for (;;) {
        const auto got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno != EINTR) std::abort();
    }
}
}
