#pragma once

#include <cstddef>
#include <cstdint>

// Linking this counter into an executable replaces its global operator new
// and delete (malloc and free underneath) with forms that count every
// allocation of the calling thread. Tests and benchmarks read the count
// around a frame to show that a warm frame allocates nothing.
namespace orvel::testing {

// Allocations made by the calling thread since it started.
[[nodiscard]] std::uint64_t allocations_on_this_thread() noexcept;

// From the calling thread's `nth` allocation on (1: the next one), every
// allocation of the thread fails as on an exhausted heap, until
// stop_failing_allocations. Tests walk a failure through every allocation of
// an operation this way.
void fail_allocations_from(std::uint64_t nth) noexcept;
// Every allocation of the calling thread asking for more than `bytes` fails
// as on a heap without that much room, while smaller ones succeed, until
// stop_failing_allocations.
void fail_allocations_larger_than(std::size_t bytes) noexcept;
void stop_failing_allocations() noexcept;

} // namespace orvel::testing
