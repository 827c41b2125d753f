#include "capture/heap_policy.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

using orvel::capture::keep_freed_memory;

// More than glibc's own trim threshold ever grows to (64 MB), well under what
// the policy keeps.
constexpr std::size_t frame_bytes = std::size_t{96} << 20;
static_assert(frame_bytes < orvel::capture::kept_freed_bytes);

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

// The exit status of a forked child running `keep` then a frame, on its main
// thread: glibc's main heap is the one the policy governs and measures.
int in_child(bool keep) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (keep) keep_freed_memory();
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
        bool keep;
        int expected;
    } cases[] = {
        {"glibc's default gives it back", false, 1},
        {"the policy keeps it", true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(in_child(c.keep), c.expected) << c.name;
}

} // namespace
