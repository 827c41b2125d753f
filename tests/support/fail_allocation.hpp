#pragma once

#include <cstddef>
#include <new>

namespace orvel::testing {

// What operator new does when the heap has nothing left. A sanitized build's
// allocator reports an impossible request itself instead of failing it, so
// there the failure goes straight to the installed handler.
inline void fail_an_allocation() {
#if defined(__SANITIZE_ADDRESS__)
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
#else
    // Kept where the optimiser cannot see it unused, so the request is made.
    static void* volatile kept = nullptr;
    volatile std::size_t impossible = std::size_t{1} << 62;
    kept = ::operator new(impossible);
    ::operator delete(kept);
#endif
}

} // namespace orvel::testing
