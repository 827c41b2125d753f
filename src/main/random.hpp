#pragma once

#include <cstdint>
#include <random>

// The timeline's random numbers: uniform floats in [0, 1), each made from 32
// random bits as (bits >> 8) * 2^-24, so every value is exact in a float and
// 1 is never reached.
namespace orvel::main {

// Where the 32-bit words come from. The demo draws from a generator seeded
// by the operating system; tests and offline renders pass a fixed seed.
class RandomBits {
public:
    virtual ~RandomBits() = default;
    [[nodiscard]] virtual std::uint32_t next() noexcept = 0;

protected:
    RandomBits() = default;
    RandomBits(const RandomBits&) = default;
    RandomBits& operator=(const RandomBits&) = default;
};

[[nodiscard]] float unit_draw(RandomBits& bits) noexcept;

// A Mersenne twister with a given seed: the same seed, the same draws.
class SeededBits final : public RandomBits {
public:
    explicit SeededBits(std::uint32_t seed) : engine_(seed) {}
    [[nodiscard]] std::uint32_t next() noexcept override { return static_cast<std::uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

// This thread's generator, seeded from the operating system on first use, so
// every run of the demo plays a different choreography of jumps and
// brightness.
[[nodiscard]] RandomBits& thread_random_bits();

} // namespace orvel::main
