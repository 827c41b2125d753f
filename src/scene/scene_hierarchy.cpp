#include "scene/scene.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace orvel::scene {

namespace {

// Each handle is listed once, and the node being attached was most often
// spawned just before, so it is looked for from the back.
void erase_last(std::vector<NodeId>& list, NodeId id) {
    const auto at = std::ranges::find(list.rbegin(), list.rend(), id);
    if (at != list.rend()) list.erase(std::next(at).base());
}

} // namespace

void Scene::attach(NodeId child, NodeId parent) {
    Node& child_node = live_node(child);
    Node& parent_node = live_node(parent);
    if (child == parent) fatal(fmt::format("cannot attach {} to itself", describe(child)));
    for (std::optional<NodeId> up = parent; up.has_value(); up = node(*up).parent_) {
        if (*up == child) {
            fatal(fmt::format("cannot attach {} below {}, one of its own descendants", describe(child),
                              describe(parent)));
        }
    }

    if (child_node.parent_.has_value()) {
        erase_last(live_node(*child_node.parent_).children_, child);
    } else {
        erase_last(roots_, child);
    }
    child_node.parent_ = parent;
    parent_node.children_.push_back(child);
    child_node.dirty_ = true;
    move_subtree_after(child, parent);
}

// The passes visit `order` front to back and read a parent's world matrix
// while visiting its child, so the child's subtree must follow the parent
// (and, through it, every ancestor). Already placed after it: nothing moves.
// Otherwise the subtree goes to the end, keeping its own relative order.
void Scene::move_subtree_after(NodeId child, NodeId parent) {
    const auto last =
        std::ranges::find_if(order_.rbegin(), order_.rend(), [&](NodeId id) { return id == child || id == parent; });
    if (last != order_.rend() && *last == child) return;

    std::vector<bool> in_subtree(slots_.size(), false);
    work_.clear();
    work_.push_back(child);
    while (!work_.empty()) {
        const NodeId current = work_.back();
        work_.pop_back();
        in_subtree[current.index()] = true;
        const std::span<const NodeId> children = node(current).children();
        work_.insert(work_.end(), children.begin(), children.end());
    }
    std::ranges::stable_partition(order_, [&](NodeId id) { return !in_subtree[id.index()]; });
}

} // namespace orvel::scene
