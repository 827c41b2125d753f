#include "mesh/corner_map.hpp"

#include <chrono>

namespace orvel::mesh {

namespace {

constexpr unsigned initial_slot_bits = 10;

std::uint64_t split_mix(std::uint64_t& state) noexcept {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Odd multipliers that differ per process: the clock and the address space
// layout are not known to whoever wrote the text. Vertex order does not
// depend on them, only probe lengths do.
std::array<std::uint64_t, 3> draw_multipliers() noexcept {
    static const std::array<std::uint64_t, 3> drawn = [] {
        static const int anchor = 0;
        auto state = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     reinterpret_cast<std::uintptr_t>(&anchor);
        std::array<std::uint64_t, 3> multipliers{};
        for (auto& multiplier : multipliers) multiplier = split_mix(state) | 1U;
        return multipliers;
    }();
    return drawn;
}

} // namespace

CornerMap::CornerMap()
    : slots_(std::size_t{1} << initial_slot_bits, empty_slot), shift_(64 - initial_slot_bits),
      multipliers_(draw_multipliers()) {}

void CornerMap::grow() {
    slots_.assign(slots_.size() * 2, empty_slot);
    --shift_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t vertex = 0; vertex < corners_.size(); ++vertex) {
        const std::uint64_t hash = hash_of(corners_[vertex]);
        std::size_t i = static_cast<std::size_t>(hash >> shift_);
        while (slots_[i] != empty_slot) i = (i + 1) & mask;
        slots_[i] = tag_of(hash) << 16 | static_cast<std::uint32_t>(vertex);
    }
}

} // namespace orvel::mesh
