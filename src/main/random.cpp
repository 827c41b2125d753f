#include "main/random.hpp"

namespace orvel::main {

float unit_draw(RandomBits& bits) noexcept {
    constexpr float two_to_minus_24 = 1.0F / 16777216.0F;
    return static_cast<float>(bits.next() >> 8) * two_to_minus_24;
}

RandomBits& thread_random_bits() {
    thread_local SeededBits bits{std::random_device{}()};
    return bits;
}

} // namespace orvel::main
