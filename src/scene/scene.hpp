#pragma once

#include "math/math.hpp"
#include "renderer/camera.hpp"
#include "scene/node.hpp"
#include "scene/node_id.hpp"
#include "scene/processor_stack.hpp"
#include "scene/slot.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace orvel::scene {

// Write access to one live node, for the length of one expression:
//
//     scene.node_mut(id).transform_mut().translation = {0, 1, 0};
//     scene.node_mut(id).modifiers().get_mut(handle).count = 7;
//
// Nodes live inside the scene's slot array, which `spawn` may grow and so
// move, and `remove` vacates; a reference kept across either would dangle.
// The accessor's members therefore work only on the temporary that
// `node_mut` returns: `auto n = scene.node_mut(id); n.transform_mut();` does
// not compile. What those members return is as short-lived: do not keep it
// across a spawn or a removal either.
class NodeMut {
public:
    NodeMut(const NodeMut&) = delete;
    NodeMut& operator=(const NodeMut&) = delete;

    // Marks the node dirty, like `Node::transform_mut`.
    [[nodiscard]] renderer::Transform& transform_mut() && noexcept { return node_.transform_mut(); }
    [[nodiscard]] ModifierStack& modifiers() && noexcept { return node_.modifiers(); }
    [[nodiscard]] const Node& node() && noexcept { return node_; }

private:
    friend class Scene;
    explicit NodeMut(Node& node) noexcept : node_(node) {}
    Node& node_;
};

// Owns every node, the camera and the sun direction. Nodes live in a
// generational arena: a NodeId is live while its slot still holds the node it
// was issued for. `order` lists the live nodes parents first, in the sequence
// the per-frame passes visit them.
//
// Invariants: a slot is vacant exactly when its index is in the free list,
// once; `order` holds exactly the live nodes, once each, every node after its
// parent; `roots` holds exactly the live nodes without a parent, in spawn
// order; a live node with a parent is listed once in that parent's children.
class Scene {
public:
    explicit Scene(renderer::Camera camera);

    // Takes the node as a top-level node, reusing the slot vacated last.
    NodeId spawn(Node node);

    // Removes the node and its whole subtree, later children first. False, and
    // nothing changed, for a handle that is not live.
    bool remove(NodeId id);

    // Makes `child` (with its subtree) a child of `parent`, moving it from
    // wherever it was. Stale handles, attaching a node to itself and attaching
    // it below one of its own descendants are fatal stops.
    void attach(NodeId child, NodeId parent);

    [[nodiscard]] bool is_live(NodeId id) const noexcept;

    // A handle that is not live is a fatal stop:
    // "NodeId { index: 2, generation: 0 } refers to a removed node".
    // The read-only reference is valid until the next spawn or removal; write
    // access goes through `NodeMut`, which cannot be kept (see above).
    [[nodiscard]] const Node& node(NodeId id) const;
    [[nodiscard]] NodeMut node_mut(NodeId id);
    [[nodiscard]] const ProcessorStack& processors(NodeId id) const;
    [[nodiscard]] ProcessorStack& processors_mut(NodeId id);

    // Runs every enabled processor, nodes in `order`, so a parent's processors
    // run before its children's. Span "process", target orvel::scene.
    void process(float time, float delta);

    // Updates the camera, advances `tick`, recomputes the world matrices of
    // dirty nodes and of every descendant of a recomputed node, evaluates
    // dirty modifier stacks, stamps what it recomputed with `tick`, and bumps
    // `structure_version` once if any instance count changed. Once warm it
    // does not allocate. Span "update", target orvel::scene.
    void update();

    [[nodiscard]] std::span<const Slot> slots() const noexcept { return slots_; }
    // Calls visit(id, node) for every live node in slot order, with the
    // handle the arena issued for it.
    template <typename Visit>
    void for_each_node(Visit&& visit) const {
        for (std::uint32_t index = 0; index < slots_.size(); ++index) {
            if (const Node* node = slots_[index].node()) visit(NodeId(index, slots_[index].generation()), *node);
        }
    }
    [[nodiscard]] std::span<const NodeId> roots() const noexcept { return roots_; }
    [[nodiscard]] std::span<const NodeId> order() const noexcept { return order_; }
    [[nodiscard]] std::uint64_t tick() const noexcept { return tick_; }
    // The tick of the last update that stamped any node, 0 before one did: a
    // consumer that has seen this tick has seen every change, without
    // visiting the nodes to find out.
    [[nodiscard]] std::uint64_t changed_tick() const noexcept { return changed_tick_; }
    // Moves whenever the set of nodes or an instance count changes: the
    // renderer's cue to rebuild its draw list.
    [[nodiscard]] std::uint64_t structure_version() const noexcept { return structure_version_; }

    [[nodiscard]] renderer::Camera& camera() noexcept { return camera_; }
    [[nodiscard]] const renderer::Camera& camera() const noexcept { return camera_; }
    [[nodiscard]] math::Vec3 sun_direction() const noexcept { return sun_direction_; }

    // Test hook: sets the generation of a vacant slot, so wrap-around can be
    // reached without 2^32 removals. An occupied or unknown slot is a fatal
    // stop.
    void force_generation_for_testing(std::uint32_t index, std::uint32_t generation);

private:
    [[noreturn]] static void removed_node(NodeId id);
    [[nodiscard]] Node& live_node(NodeId id);
    [[noreturn]] static void order_holds_vacant_slot();
    void move_subtree_after(NodeId child, NodeId parent);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<NodeId> roots_;
    std::vector<NodeId> order_;
    std::vector<NodeId> work_; // removal's work list, kept to reuse its capacity
    std::uint64_t tick_ = 0;
    std::uint64_t changed_tick_ = 0;
    std::uint64_t structure_version_ = 0;
    renderer::Camera camera_;
    math::Vec3 sun_direction_{0.0F, 0.0F, 1.0F};
};

} // namespace orvel::scene
