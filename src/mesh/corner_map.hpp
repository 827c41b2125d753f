#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvel::mesh {

// A resolved face corner as the reader keys its vertices: zero-based element
// indices, with the texture coordinate and the normal shifted up by one so
// that 0 stands for "absent".
struct PackedCorner {
    std::uint64_t position = 0;
    std::uint64_t texcoord = 0;
    std::uint64_t normal = 0;

    friend bool operator==(const PackedCorner&, const PackedCorner&) = default;
};

// Open-addressing map from corners to vertex indices, handed out in order of
// first insertion. It holds at most `max_vertices` corners, as 16-bit indices
// can address no more. A slot is four bytes (a 16-bit tag of the hash and the
// vertex index) and the corners themselves sit in an array by vertex index,
// so even a full map probes within half a megabyte. The hash multipliers are
// drawn per process, so no text can be written to make every corner collide.
class CornerMap {
public:
    static constexpr std::size_t max_vertices = 65536;

    struct Entry {
        std::uint16_t vertex = 0;
        bool inserted = false;
    };

    CornerMap();

    // The vertex of `corner`; a corner not seen before becomes vertex
    // `size()`, unless the map is full, which gives nullopt.
    [[nodiscard]] std::optional<Entry> find_or_insert(const PackedCorner& corner) {
        const std::uint64_t hash = hash_of(corner);
        const std::uint32_t tag = tag_of(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash >> shift_);; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == empty_slot) {
                if (corners_.size() == max_vertices) return std::nullopt;
                const auto vertex = static_cast<std::uint16_t>(corners_.size());
                corners_.push_back(corner);
                slots_[i] = tag << 16 | std::uint32_t{vertex};
                if (corners_.size() * 2 > slots_.size()) grow();
                return Entry{vertex, true};
            }
            if ((slot >> 16) == tag && corners_[slot & 0xFFFFU] == corner) {
                return Entry{static_cast<std::uint16_t>(slot & 0xFFFFU), false};
            }
        }
    }

    [[nodiscard]] std::size_t size() const noexcept { return corners_.size(); }

    [[nodiscard]] const PackedCorner& corner(std::uint16_t vertex) const noexcept { return corners_[vertex]; }

private:
    static constexpr std::uint32_t empty_slot = 0;

    [[nodiscard]] std::uint64_t hash_of(const PackedCorner& corner) const noexcept {
        // Multiply-shift over the three fields: the high bits pick the slot.
        return corner.position * multipliers_[0] + corner.texcoord * multipliers_[1] + corner.normal * multipliers_[2];
    }

    // The 16 bits below the slot bits, with the top bit set so that no
    // occupied slot reads as empty.
    [[nodiscard]] std::uint32_t tag_of(std::uint64_t hash) const noexcept {
        return static_cast<std::uint32_t>((hash >> (shift_ - 16)) & 0xFFFFU) | 0x8000U;
    }

    void grow();

    std::vector<std::uint32_t> slots_;
    std::vector<PackedCorner> corners_;
    unsigned shift_ = 0; // 64 - log2(slot count)
    std::array<std::uint64_t, 3> multipliers_{};
};

} // namespace orvel::mesh
