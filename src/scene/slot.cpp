/*
 * Runs the node's lifetime by hand inside a slot, keyed by occupied_: the constructors and fill
 * construct it in place, vacate and the destructor destroy it.
 */
#include "scene/slot.hpp"

#include <memory>
#include <type_traits>
#include <utility>

namespace orvel::scene {

// Moving slots (when the arena grows) and filling them must not fail halfway.
static_assert(std::is_nothrow_move_constructible_v<Node>);
static_assert(std::is_nothrow_move_constructible_v<ProcessorStack>);

Slot::Slot(Node&& node) noexcept : occupied_(true) { std::construct_at(&node_, std::move(node)); }

Slot::Slot(Slot&& other) noexcept
    : generation_(other.generation_), occupied_(other.occupied_), processors_(std::move(other.processors_)) {
    // The source keeps its flag, so its own destructor destroys the moved-from node.
    if (occupied_) std::construct_at(&node_, std::move(other.node_));
}

Slot::~Slot() {
    if (occupied_) std::destroy_at(&node_);
}

void Slot::fill(Node&& node) noexcept {
    if (occupied_) std::destroy_at(&node_);
    std::construct_at(&node_, std::move(node));
    occupied_ = true;
}

void Slot::vacate() noexcept {
    if (occupied_) {
        occupied_ = false;
        std::destroy_at(&node_);
    }
    // Runs even on a vacant slot: the generation advances on every call.
    processors_.clear();
    ++generation_;
}

} // namespace orvel::scene
