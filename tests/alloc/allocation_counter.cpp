#include "allocation_counter.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constinit thread_local std::uint64_t allocations = 0;
constinit thread_local std::uint64_t failing_from = 0; // 0: none fail
constinit thread_local std::size_t failing_above = 0;  // 0: none fail

// Every replaceable form, so that whatever allocates through one form frees
// through its partner here. Kept out of line: once inlined, GCC pairs malloc
// and free with the new and delete at the call sites and warns about a
// mismatch that is not there.
[[gnu::noinline]] void* allocate(std::size_t size, std::size_t alignment) noexcept {
    ++allocations;
    if (failing_from != 0 && allocations >= failing_from) return nullptr;
    if (failing_above != 0 && size > failing_above) return nullptr;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
// As the library's own forms do: a failed request asks the new-handler, which
// makes room, throws or ends the program, and only without one throws here.
void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    while (true) {
        if (void* memory = allocate(size, alignment)) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}
constexpr std::size_t plain = alignof(std::max_align_t);
constexpr std::size_t align(std::align_val_t a) { return static_cast<std::size_t>(a); }

} // namespace

std::uint64_t orvel::testing::allocations_on_this_thread() noexcept { return allocations; }
void orvel::testing::fail_allocations_from(std::uint64_t nth) noexcept { failing_from = allocations + nth; }
void orvel::testing::fail_allocations_larger_than(std::size_t bytes) noexcept { failing_above = bytes; }
void orvel::testing::stop_failing_allocations() noexcept {
    failing_from = 0;
    failing_above = 0;
}

void* operator new(std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new[](std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, align(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, align(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(n, align(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, align(a));
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
