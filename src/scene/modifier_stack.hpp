#pragma once

#include "math/math.hpp"
#include "scene/modifier.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

namespace orvel::scene {

struct ModifierSlot {
    std::unique_ptr<InstanceModifier> modifier;
    bool enabled = true; // evaluation skips the slot while clear
};

// A node's instance modifiers and the instance list they produce, starting
// from one identity matrix. Evaluated lazily: `push` and `get_mut` mark the
// stack dirty and `Scene::update` evaluates dirty stacks once per frame.
class ModifierStack {
public:
    template <Modifier M>
    ModifierHandle<M> push(M modifier) {
        dirty_ = true;
        const auto index = static_cast<std::uint64_t>(slots_.size());
        slots_.push_back(ModifierSlot{std::make_unique<M>(std::move(modifier)), true});
        return ModifierHandle<M>(index, generation_);
    }

    // Marks the stack dirty before checking, so even a failing call leaves it
    // dirty. A handle from before a `clear`, from another stack, or for
    // another modifier type is a fatal stop.
    template <Modifier M>
    M& get_mut(ModifierHandle<M> handle) {
        return static_cast<M&>(*checked_slot(handle).modifier);
    }

    // Evaluation skips a disabled slot; the same checks as `get_mut`.
    template <Modifier M>
    void set_enabled(ModifierHandle<M> handle, bool enabled) {
        checked_slot(handle).enabled = enabled;
    }

    // Drops every modifier and advances the generation (wrapping), so every
    // earlier handle fails. The stack is left dirty: its next evaluation
    // reports the count falling back to the single identity.
    void clear() noexcept;

    // Recomputes the instance list, reusing the two buffers: both keep the
    // room of the largest list so far, so evaluating the same stack again
    // does not allocate.
    // A node's stack is out of reach of it (see NodeModifiers): only
    // `Scene::update` evaluates one, since that is what stamps the node and
    // reports a changed count to the renderer.
    void evaluate();

    // Exactly one identity matrix for a stack without slots (which never needs
    // evaluating), otherwise the list of the last evaluation.
    [[nodiscard]] std::span<const math::Mat4> instances() const noexcept;
    [[nodiscard]] std::uint64_t instance_count() const noexcept;

    // The instance count as of the last evaluation, 1 before the first: what
    // the renderer last saw for this stack. The update pass compares it with
    // the count after evaluating, which also catches a `clear`.
    [[nodiscard]] std::uint64_t evaluated_count() const noexcept { return evaluated_count_; }

    [[nodiscard]] bool dirty() const noexcept { return dirty_; }
    [[nodiscard]] std::uint32_t generation() const noexcept { return generation_; }
    [[nodiscard]] std::span<const ModifierSlot> slots() const noexcept { return slots_; }

private:
    template <Modifier M>
    ModifierSlot& checked_slot(ModifierHandle<M> handle) {
        dirty_ = true;
        if (handle.generation_ != generation_) stale_generation();
        if (handle.index_ >= slots_.size()) foreign_handle();
        ModifierSlot& slot = slots_[static_cast<std::size_t>(handle.index_)];
        if (typeid(*slot.modifier) != typeid(M)) foreign_handle();
        return slot;
    }

    [[noreturn]] static void stale_generation();
    [[noreturn]] static void foreign_handle();

    // `dirty_` first: the update pass reads it for every node it visits.
    bool dirty_ = false;
    std::uint32_t generation_ = 0;
    std::uint64_t evaluated_count_ = 1;
    std::vector<ModifierSlot> slots_;
    std::vector<math::Mat4> instances_;
    std::vector<math::Mat4> scratch_;
};

} // namespace orvel::scene
