/*
 * Keeps the scene's generational arena: spawn fills the slot vacated last or appends one, remove
 * unlinks a node from its parent or the roots and vacates its subtree, and the accessors check
 * liveness by comparing a handle's generation with its slot's. Each spawn or removal bumps
 * structure_version_.
 */
#include "scene/scene.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace orvel::scene {

Scene::Scene(renderer::Camera camera) : camera_(std::move(camera)) {}

NodeId Scene::spawn(Node node) {
    // A new node is top-level, so its world matrix is its local matrix; it
    // stays dirty, and the next update stamps it.
    node.world_ = node.transform_.matrix();

    std::uint32_t index = 0;
    // A reused slot's generation advanced when it was vacated: slot 3 removed at generation 0 is
    // now at 1, so spawn returns NodeId(3, 1) and NodeId(3, 0) stays dead.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        slots_[index].fill(std::move(node));
    } else {
        // Slot indices are 32-bit; keeping below 2^32 slots is the caller's part.
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back(std::move(node));
    }
    const NodeId id(index, slots_[index].generation());
    // A new node has no parent, so the end of order_ already comes after everything it depends on.
    roots_.push_back(id);
    order_.push_back(id);
    ++structure_version_;
    return id;
}

bool Scene::remove(NodeId id) {
    if (!is_live(id)) return false;

    const Node& node = *slots_[id.index()].node();
    if (node.parent_.has_value()) {
        std::erase(live_node(*node.parent_).children_, id);
    } else {
        std::erase(roots_, id);
    }

    // Depth first, later children before earlier ones.
    work_.clear();
    work_.push_back(id);
    while (!work_.empty()) {
        const NodeId current = work_.back();
        work_.pop_back();
        Slot& slot = slots_[current.index()];
        const Node* taken = slot.node();
        if (taken == nullptr) removed_node(current);
        // The children are copied onto the stack before vacate destroys the node; with children B
        // then C, C's subtree is vacated before B.
        work_.insert(work_.end(), taken->children_.begin(), taken->children_.end());
        slot.vacate();
        free_.push_back(current.index());
    }

    // Vacating advanced each removed slot's generation, so one pass drops exactly the removed
    // handles and keeps the survivors in their order.
    std::erase_if(order_, [this](NodeId handle) { return handle.generation() != slots_[handle.index()].generation(); });
    ++structure_version_;
    return true;
}

bool Scene::is_live(NodeId id) const noexcept {
    if (id.index() >= slots_.size()) return false;
    const Slot& slot = slots_[id.index()];
    // The occupied test catches a handle naming a vacant slot's next generation, such as NodeId(3,
    // 1) before slot 3 is reused.
    return slot.generation() == id.generation() && slot.occupied();
}

const Node& Scene::node(NodeId id) const {
    if (!is_live(id)) removed_node(id);
    return *slots_[id.index()].node();
}

NodeMut Scene::node_mut(NodeId id) { return NodeMut(live_node(id)); }

Node& Scene::live_node(NodeId id) {
    if (!is_live(id)) removed_node(id);
    return *slots_[id.index()].node();
}

const ProcessorStack& Scene::processors(NodeId id) const {
    if (!is_live(id)) removed_node(id);
    return slots_[id.index()].processors();
}

ProcessorStack& Scene::processors_mut(NodeId id) {
    if (!is_live(id)) removed_node(id);
    return slots_[id.index()].processors();
}

void Scene::force_generation_for_testing(std::uint32_t index, std::uint32_t generation) {
    if (index >= slots_.size() || slots_[index].occupied()) fatal("force_generation_for_testing needs a vacant slot");
    slots_[index].force_generation_for_testing(generation);
}

void Scene::removed_node(NodeId id) { fatal(describe(id) + " refers to a removed node"); }

} // namespace orvel::scene
