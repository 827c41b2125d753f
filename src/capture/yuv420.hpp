#pragma once

#include "capture/gl_frame.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel::capture {

// Bytes of one planar 4:2:0 frame: the luma plane, then the blue and the red
// difference planes at half the width and half the height. Sides are even.
[[nodiscard]] constexpr std::size_t yuv420_bytes(std::uint32_t width, std::uint32_t height) noexcept {
    return std::size_t{width} * height * 3 / 2;
}

// A read-back frame into `out`, a planar 4:2:0 frame with rows top to
// bottom, in the encoder's default reading:
// BT.601 coefficients, luma 16-235 and chroma 16-240. Each chroma sample is
// the mean of its 2x2 pixels; alpha is ignored. Handing the encoder this
// frame instead of RGBA spares it 5 of every 8 bytes it holds and reads, and
// its own conversion. Sides are even; `out` holds yuv420_bytes of them.
void rgba_to_yuv420(const GlFrame& frame, std::span<std::byte> out) noexcept;

} // namespace orvel::capture
