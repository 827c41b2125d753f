#include "core/heap_policy.hpp"
#include "main/entry.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using orvel::heap::keep_freed_memory;

// More than glibc's own trim threshold ever grows to (64 MB), well under what
// the policy keeps.
constexpr std::size_t frame_bytes = std::size_t{96} << 20;
static_assert(frame_bytes < orvel::heap::kept_freed_bytes);

// Allocates a frame's worth in blocks small enough to come from the heap, not
// from mappings of their own, frees them, and tells whether the freed top of
// the heap stayed with the process: 0 when at least half of it did.
int frees_a_frame_and_keeps_it() {
    constexpr std::size_t block = std::size_t{64} << 10;
    std::vector<void*> blocks;
    blocks.reserve(frame_bytes / block);
    for (std::size_t i = 0; i < frame_bytes / block; ++i) blocks.push_back(std::malloc(block));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    return ::mallinfo2().keepcost >= frame_bytes / 2 ? 0 : 1;
}

enum class Way : std::uint8_t { as_is, keeping_freed_memory, as_both_programs_do };

// The exit status of a forked child running a frame the `way` given, on its
// main thread: glibc's main heap is the one the policy governs and measures.
int in_child(Way way) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (way == Way::keeping_freed_memory) keep_freed_memory();
        if (way == Way::as_both_programs_do) ::_exit(orvel::main::run_process(frees_a_frame_and_keeps_it));
        ::_exit(frees_a_frame_and_keeps_it());
    }
    int raw = 0;
    if (child < 0 || ::waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
}

TEST(HeapPolicy, FreedMemoryStaysForTheNextFrame) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
#endif
    const struct {
        const char* name;
        Way way;
        int expected;
    } cases[] = {
        {"glibc's default gives it back", Way::as_is, 1},
        {"the policy keeps it", Way::keeping_freed_memory, 0},
        {"the demo and the capture run under it", Way::as_both_programs_do, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(in_child(c.way), c.expected) << c.name;
}

} // namespace
