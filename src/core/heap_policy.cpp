/*
 * Sets glibc's trim threshold so freed heap memory stays with the process.
 */
#include "core/heap_policy.hpp"

#include <malloc.h>

namespace orvel::heap {

void keep_freed_memory() noexcept { (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept_freed_bytes)); }

} // namespace orvel::heap
