#pragma once

#include <cstddef>

namespace orvel::heap {

// Freed heap memory up to this much stays with the process.
inline constexpr std::size_t kept_freed_bytes = std::size_t{256} << 20;

// Every frame the software rasterizer allocates its working memory (more
// than 8 MB at 1080p) and frees it again; glibc hands the top of the heap
// back to the system each time and the next frame faults it all in anew,
// which cost a third of the frame rate. Keeps up to kept_freed_bytes of
// freed memory for the next frame instead. The peak stays: it is the same
// memory, touched once instead of every frame. Process-wide, and harmless
// where a GPU does the drawing.
void keep_freed_memory() noexcept;

} // namespace orvel::heap
