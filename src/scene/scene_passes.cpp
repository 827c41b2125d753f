#include "scene/scene.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"

namespace orvel::scene {

namespace {
constexpr std::size_t prefetch_distance = 32;
}

void Scene::process(float time, float delta) {
    const trace::Span span("orvel::scene", "process");
    for (const NodeId id : order_) {
        Slot& slot = slots_[id.index()];
        if (slot.processors().empty()) continue;
        Node* node = slot.node();
        if (node == nullptr) order_holds_vacant_slot();
        for (ProcessorSlot& processor : slot.processors().slots()) {
            if (processor.enabled) processor.processor->process(*node, time, delta);
        }
    }
}

void Scene::update() {
    const trace::Span span("orvel::scene", "update");
    camera_.update();
    const std::uint64_t t = ++tick_;
    bool count_changed = false;

    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A visit is one cache miss on the slot's first line, and the next
        // slots are known from `order`: ask for them early, so the misses
        // overlap instead of queueing.
        if (i + prefetch_distance < count) __builtin_prefetch(&slots_[order_[i + prefetch_distance].index()]);

        // The generation is not compared: `order` only ever holds live
        // handles, and a vacant slot here means that invariant broke.
        Node* const visited = slots_[order_[i].index()].node();
        if (visited == nullptr) order_holds_vacant_slot();
        Node& node = *visited;

        const math::Mat4* parent_world = nullptr;
        bool parent_changed = false;
        if (node.parent_.has_value()) {
            const Node* const parent = slots_[node.parent_->index()].node();
            if (parent == nullptr) order_holds_vacant_slot();
            parent_world = &parent->world_;
            // Parents come first in `order`, so a parent stamped with t was
            // recomputed earlier in this very pass.
            parent_changed = parent->world_tick_ == t;
        }

        if (parent_changed || node.dirty_) {
            const math::Mat4 local = node.transform_.matrix();
            node.world_ = parent_world != nullptr ? math::multiply(*parent_world, local) : local;
            node.world_tick_ = t;
            node.dirty_ = false;
            changed_tick_ = t;
        }

        // Independent of the transform: modifiers are re-evaluated only when
        // they changed, never because the node moved.
        if (node.modifiers_.dirty()) {
            const std::uint64_t before = node.modifiers_.evaluated_count();
            node.modifiers_.evaluate();
            node.instances_tick_ = t;
            changed_tick_ = t;
            if (node.modifiers_.instance_count() != before) count_changed = true;
        }
    }

    if (count_changed) ++structure_version_;
}

void Scene::order_holds_vacant_slot() { fatal("`order` only contains live nodes"); }

} // namespace orvel::scene
