#pragma once
// Small PCG32 generator: the only noise source, seeded per event so the
// output never depends on render order, time or the OS.

#include <cstdint>

namespace musicgen {

class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 0x2545f4914f6cdd1dULL) : inc_((stream << 1u) | 1u) {
        next();
        state_ += seed;
        next();
    }

    std::uint32_t next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
    }

    // Uniform in [-1, 1).
    double bipolar() { return static_cast<double>(next()) / 2147483648.0 - 1.0; }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next()) / 4294967296.0; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_;
};

} // namespace musicgen
