#pragma once

#include <cstdint>
#include <string>

namespace orvel::scene {

// Handle of a scene node: the slot index and the generation the slot had when
// the node was spawned. A plain value, but no integer converts to one and it
// converts to nothing; only the scene hands them out (or a test naming both
// fields on purpose).
class NodeId {
public:
    explicit constexpr NodeId(std::uint32_t index, std::uint32_t generation) noexcept
        : index_(index), generation_(generation) {}

    [[nodiscard]] constexpr std::uint32_t index() const noexcept { return index_; }
    [[nodiscard]] constexpr std::uint32_t generation() const noexcept { return generation_; }

    constexpr bool operator==(const NodeId&) const noexcept = default;

private:
    std::uint32_t index_;
    std::uint32_t generation_;
};

static_assert(sizeof(NodeId) == 8);

// One line, as fatal messages quote it: NodeId { index: 3, generation: 1 }
[[nodiscard]] std::string describe(NodeId id);

} // namespace orvel::scene
