#pragma once

#include "math/math.hpp"

#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

namespace orvel::scene {

// Turns a list of instance matrices (in the node's local space) into a new
// one. Its concrete type is its identity: a ModifierHandle<M> only ever hands
// out an M whose dynamic type is exactly M.
class InstanceModifier {
public:
    virtual ~InstanceModifier() = default;

    // Appends the produced matrices to `output`, which the caller passes empty.
    virtual void apply(std::span<const math::Mat4> input, std::vector<math::Mat4>& output) const = 0;

protected:
    // Concrete modifiers are values, pushed by copy or move; only the
    // interface itself cannot be copied, so nothing slices one.
    InstanceModifier() = default;
    InstanceModifier(const InstanceModifier&) = default;
    InstanceModifier& operator=(const InstanceModifier&) = default;
};

template <typename M>
concept Modifier = std::derived_from<M, InstanceModifier>;

class ModifierStack;

// Reaches a modifier again through the node whose stack issued it. Typed by
// the modifier, so reading it back needs no cast at the call site; it never
// converts to or from an integer or a handle of another type.
template <Modifier M>
class ModifierHandle {
public:
    bool operator==(const ModifierHandle&) const noexcept = default;

private:
    friend class ModifierStack;
    ModifierHandle(std::uint64_t index, std::uint32_t generation) noexcept : index_(index), generation_(generation) {}

    std::uint64_t index_;
    std::uint32_t generation_;
};

} // namespace orvel::scene
