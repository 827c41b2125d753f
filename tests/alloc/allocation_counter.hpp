#pragma once

#include <cstdint>

// Linking this counter into an executable replaces its global operator new
// and delete (malloc and free underneath) with forms that count every
// allocation of the calling thread. Tests and benchmarks read the count
// around a frame to show that a warm frame allocates nothing.
namespace orvel::testing {

// Allocations made by the calling thread since it started.
[[nodiscard]] std::uint64_t allocations_on_this_thread() noexcept;

} // namespace orvel::testing
