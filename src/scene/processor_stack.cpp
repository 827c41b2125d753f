#include "scene/processor_stack.hpp"

#include "core/fatal.hpp"

#include <utility>

namespace orvel::scene {

ProcessorSlot& ProcessorStack::push(std::unique_ptr<Processor> processor) {
    // The process pass calls whatever it finds here; stop at the push, not
    // at a null call frames later.
    if (processor == nullptr) fatal("a processor slot needs a processor");
    return slots_.emplace_back(ProcessorSlot{std::move(processor), true});
}

void ProcessorStack::clear() noexcept {
    // vector::clear leaves the destruction order open; drop first to last.
    for (ProcessorSlot& slot : slots_) slot.processor.reset();
    slots_.clear();
    ++generation_;
}

} // namespace orvel::scene
