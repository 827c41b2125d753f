#include "main/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace orvel::main {

namespace {

// The seed straight from the kernel's generator. std::random_device does
// the same through a C library call that older systems lack (arc4random);
// like it, a failure other than an interruption is thrown.
std::uint32_t system_seed() {
    std::uint32_t seed = 0;
    for (;;) {
        const auto got = getrandom(&seed, sizeof seed, 0);
        if (got == static_cast<ssize_t>(sizeof seed)) return seed;
        if (got < 0 && errno != EINTR) throw std::system_error(errno, std::system_category(), "getrandom");
    }
}

} // namespace

float unit_draw(RandomBits& bits) noexcept {
    constexpr float two_to_minus_24 = 1.0F / 16777216.0F;
    return static_cast<float>(bits.next() >> 8) * two_to_minus_24;
}

RandomBits& thread_random_bits() {
    thread_local SeededBits bits{system_seed()};
    return bits;
}

} // namespace orvel::main
