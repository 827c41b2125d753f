#include "scene/modifier_stack.hpp"

#include "core/fatal.hpp"

#include <algorithm>

namespace orvel::scene {

namespace {
constexpr math::Mat4 shared_identity = math::identity_matrix;
}

void ModifierStack::clear() noexcept {
    slots_.clear();
    ++generation_;
    dirty_ = true;
}

void ModifierStack::evaluate() {
    dirty_ = false;
    instances_.clear();
    instances_.push_back(math::identity_matrix);
    for (const ModifierSlot& slot : slots_) {
        if (!slot.enabled) continue;
        scratch_.clear();
        slot.modifier->apply(instances_, scratch_);
        instances_.swap(scratch_);
    }
    // Which buffer ends up holding the list alternates with the slot count;
    // giving both the room of the larger makes the next evaluation of the
    // same stack allocation-free, not only the one after it.
    const std::size_t room = std::max(instances_.capacity(), scratch_.capacity());
    instances_.reserve(room);
    scratch_.reserve(room);
    evaluated_count_ = instance_count();
}

std::span<const math::Mat4> ModifierStack::instances() const noexcept {
    if (slots_.empty()) return {&shared_identity, 1};
    return instances_;
}

std::uint64_t ModifierStack::instance_count() const noexcept {
    return slots_.empty() ? 1 : static_cast<std::uint64_t>(instances_.size());
}

void ModifierStack::stale_generation() { fatal("modifier handle used after its stack was cleared"); }

void ModifierStack::foreign_handle() { fatal("modifier handle used with a stack that didn't create it"); }

} // namespace orvel::scene
