#pragma once

#include "scene/node.hpp"
#include "scene/processor_stack.hpp"

#include <cstdint>

namespace orvel::scene {

// One element of the scene's arena: a generation, the processors of whatever
// node occupies it, and room for that node.
//
// An optional node by hand rather than std::optional<Node>: std::optional
// keeps its flag behind the node, a few cache lines away from the fields the
// update pass reads. Here the flag sits in front of the node, whose hot
// fields come first, and the slot starts a cache line, so visiting a node
// that has nothing to do touches one line.
class alignas(64) Slot {
public:
    Slot() noexcept {}
    explicit Slot(Node&& node) noexcept;
    Slot(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot();

    // Null while the slot is vacant.
    [[nodiscard]] const Node* node() const noexcept { return occupied_ ? &node_ : nullptr; }
    [[nodiscard]] Node* node() noexcept { return occupied_ ? &node_ : nullptr; }
    [[nodiscard]] bool occupied() const noexcept { return occupied_; }
    // Starts at 0; advanced (wrapping) each time the slot is vacated.
    [[nodiscard]] std::uint32_t generation() const noexcept { return generation_; }
    [[nodiscard]] const ProcessorStack& processors() const noexcept { return processors_; }
    [[nodiscard]] ProcessorStack& processors() noexcept { return processors_; }

    // Moves the node in, dropping any node still there; the generation stays.
    void fill(Node&& node) noexcept;

    // Drops the node and every processor and advances the generation, so
    // every handle issued for this occupancy is stale from now on.
    void vacate() noexcept;

    void force_generation_for_testing(std::uint32_t generation) noexcept { generation_ = generation; }

private:
    std::uint32_t generation_ = 0;
    bool occupied_ = false;
    union {
        Node node_;
    };
    ProcessorStack processors_;
};

} // namespace orvel::scene
