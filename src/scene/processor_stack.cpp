#include "scene/processor_stack.hpp"

#include <utility>

namespace orvel::scene {

ProcessorSlot& ProcessorStack::push(std::unique_ptr<Processor> processor) {
    return slots_.emplace_back(ProcessorSlot{std::move(processor), true});
}

void ProcessorStack::clear() noexcept {
    // vector::clear leaves the destruction order open; drop first to last.
    for (ProcessorSlot& slot : slots_) slot.processor.reset();
    slots_.clear();
    ++generation_;
}

} // namespace orvel::scene
