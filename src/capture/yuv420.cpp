/*
 * Converts a read-back RGBA frame into planar 4:2:0 with fixed-point BT.601 arithmetic. Each pass
 * of the inner loop reads a 2x2 block from two rows, writes its four luma samples and one Cb and
 * one Cr sample from the block's channel sums. Alpha is never read.
 */
#include "capture/yuv420.hpp"

namespace orvel::capture {

namespace {

// The BT.601 studio-swing matrix in 1/32768ths: Y = 16 + (65.481 R +
// 128.553 G + 24.966 B) / 255, Cb = 128 + (-37.797 R - 74.203 G + 112 B) / 255,
// Cr = 128 + (112 R - 93.786 G - 18.214 B) / 255. The chroma rows add up to
// zero, so grey has no colour.
constexpr std::int32_t shift = 15;
// Each entry is the matrix entry over 255, times 32768, rounded: 65.481 / 255 × 32768 ≈ 8414.
constexpr std::int32_t yr = 8414, yg = 16519, yb = 3208;
constexpr std::int32_t ur = -4857, ug = -9535, ub = 14392;
constexpr std::int32_t vr = 14392, vg = -12051, vb = -2341;
// Checks that the rounded integers still cancel, so a grey block comes out as exactly 128.
static_assert(ur + ug + ub == 0 && vr + vg + vb == 0);

std::byte luma(const std::byte* p) noexcept {
    const auto r = static_cast<std::int32_t>(p[0]);
    const auto g = static_cast<std::int32_t>(p[1]);
    const auto b = static_cast<std::int32_t>(p[2]);
    // Adding 1 << 14 rounds to nearest. Black gives (524288 + 16384) >> 15 = 16; white gives
    // (28141·255 + 540672) >> 15 = 235, so the result always fits in a byte.
    return static_cast<std::byte>((yr * r + yg * g + yb * b + (16 << shift) + (1 << (shift - 1))) >> shift);
}

// From the sums of four pixels' channels: two more bits to shift away.
std::byte chroma(std::int32_t kr, std::int32_t kg, std::int32_t kb, std::int32_t r4, std::int32_t g4,
                 std::int32_t b4) noexcept {
    // A white block has r4 = g4 = b4 = 1020; the coefficients cancel, leaving (128 << 17 + 1 <<
    // 16) >> 17 = 128.
    return static_cast<std::byte>((kr * r4 + kg * g4 + kb * b4 + (128 << (shift + 2)) + (1 << (shift + 1))) >>
                                  (shift + 2));
}

} // namespace

void rgba_to_yuv420(const GlFrame& frame, std::span<std::byte> out) noexcept {
    const std::size_t w = frame.width();
    const std::size_t h = frame.height();
    std::byte* const y_plane = out.data();
    std::byte* const u_plane = y_plane + w * h;
    std::byte* const v_plane = u_plane + (w / 2) * (h / 2);
    // `row + 1` must exist, so the height must be even.
    for (std::uint32_t row = 0; row < h; row += 2) {
        const std::byte* upper = frame.row(row).data();
        const std::byte* lower = frame.row(row + 1).data();
        std::byte* y_upper = y_plane + row * w;
        std::byte* y_lower = y_upper + w;
        std::byte* u = u_plane + (row / 2) * (w / 2);
        std::byte* v = v_plane + (row / 2) * (w / 2);
        // `x + 1` must exist, so the width must be even.
        for (std::size_t x = 0; x < w; x += 2) {
            const std::byte* a = upper + x * 4;
            const std::byte* b = lower + x * 4;
            y_upper[x] = luma(a);
            y_upper[x + 1] = luma(a + 4);
            y_lower[x] = luma(b);
            y_lower[x + 1] = luma(b + 4);
            // Sums one channel over the 2x2 block; the largest possible value is 4 × 255 = 1020.
            const auto sum = [&](std::size_t channel) {
                return static_cast<std::int32_t>(a[channel]) + static_cast<std::int32_t>(a[4 + channel]) +
                       static_cast<std::int32_t>(b[channel]) + static_cast<std::int32_t>(b[4 + channel]);
            };
            const std::int32_t r4 = sum(0);
            const std::int32_t g4 = sum(1);
            const std::int32_t b4 = sum(2);
            u[x / 2] = chroma(ur, ug, ub, r4, g4, b4);
            v[x / 2] = chroma(vr, vg, vb, r4, g4, b4);
        }
    }
}

} // namespace orvel::capture
