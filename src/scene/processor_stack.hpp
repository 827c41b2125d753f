#pragma once

#include "scene/processor.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvel::scene {

struct ProcessorSlot {
    std::unique_ptr<Processor> processor;
    bool enabled = true; // the process pass skips the slot while clear
};

// The processors of whatever node occupies a scene slot. It belongs to the
// slot, not the node, and is cleared whenever the slot is vacated.
class ProcessorStack {
public:
    // Appends an enabled slot; the reference is valid until the next push or
    // clear. A null processor is a fatal stop.
    ProcessorSlot& push(std::unique_ptr<Processor> processor);

    // Drops every processor, first slot first, and advances the generation
    // (wrapping), so anything issued for the previous occupant is recognisably
    // stale.
    void clear() noexcept;

    [[nodiscard]] bool empty() const noexcept { return slots_.empty(); }
    [[nodiscard]] std::span<ProcessorSlot> slots() noexcept { return slots_; }
    [[nodiscard]] std::span<const ProcessorSlot> slots() const noexcept { return slots_; }
    [[nodiscard]] std::uint32_t generation() const noexcept { return generation_; }

    // Test hook: reaching the wrap-around of the generation otherwise takes
    // 2^32 clears.
    void force_generation_for_testing(std::uint32_t generation) noexcept { generation_ = generation; }

private:
    std::vector<ProcessorSlot> slots_;
    std::uint32_t generation_ = 0;
};

} // namespace orvel::scene
