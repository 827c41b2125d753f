// Scene::update and modifier evaluation, with the allocations each frame makes.
//
// Every allocation of this executable goes through the counting operator new
// of the allocation counter; a benchmark reads the counter around the code it
// measures and reports allocations per frame beside its timings.

#include "allocation_counter.hpp"
#include "bench_clock.hpp"
#include "main/frame_loop.hpp"
#include "main/timeline.hpp"
#include "renderer/renderable.hpp"
#include "scene/array.hpp"
#include "scene/offset.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "shader/program.hpp"
#include "support/fake_gl.hpp"
#include "timeline_stretch.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using orvel::bench::fastest;
using orvel::bench::thread_seconds;
using orvel::bench::TimelineStretch;

using orvel::scene::ModifierStack;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Scene;

Scene make_scene() {
    return Scene(orvel::renderer::Camera(orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, 16.0F / 9.0F));
}

enum Shape : std::int64_t { flat = 0, families = 1 };

// `count` nodes, either all top-level or in families of a parent with seven
// children, spawned family by family as an application would.
std::vector<NodeId> populate(Scene& scene, std::int64_t count, Shape shape) {
    std::vector<NodeId> nodes;
    nodes.reserve(static_cast<std::size_t>(count));
    NodeId parent(0, 0);
    for (std::int64_t i = 0; i < count; ++i) {
        Node node("node");
        node.transform_mut().translation = {static_cast<float>(i % 1000), static_cast<float>(i / 1000), 0.0F};
        const NodeId id = scene.spawn(std::move(node));
        if (shape == families) {
            if (i % 8 == 0) {
                parent = id;
            } else {
                scene.attach(id, parent);
            }
        }
        nodes.push_back(id);
    }
    return nodes;
}

// Args: node count, percentage of nodes changed per frame, shape. Only
// update() is timed (thread CPU time); marking the changed nodes happens
// between frames.
void BM_SceneUpdate(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const std::int64_t percent = state.range(1);
    const auto shape = static_cast<Shape>(state.range(2));
    Scene scene = make_scene();
    const std::vector<NodeId> nodes = populate(scene, count, shape);

    std::vector<NodeId> changed;
    if (percent > 0) {
        const std::int64_t stride = 100 / percent;
        for (std::int64_t i = 0; i < count; i += stride) changed.push_back(nodes[static_cast<std::size_t>(i)]);
    }
    auto mark_changed = [&] {
        for (const NodeId id : changed) scene.node_mut(id).transform_mut().translation.z += 0.001F;
    };

    // Warm up, then count what one frame recomputes.
    scene.update();
    mark_changed();
    scene.update();
    std::int64_t recomputed = 0;
    for (const NodeId id : nodes) recomputed += scene.node(id).world_tick() == scene.tick() ? 1 : 0;

    std::uint64_t frame_allocations = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        mark_changed();
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        const double start = thread_seconds();
        scene.update();
        const double elapsed = thread_seconds() - start;
        frame_allocations += orvel::testing::allocations_on_this_thread() - before;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }

    const auto frames = static_cast<double>(state.iterations());
    const double ns_per_frame = seconds * 1e9 / frames;
    state.counters["visited"] = static_cast<double>(count);
    state.counters["recomputed"] = static_cast<double>(recomputed);
    state.counters["ns/visited"] = ns_per_frame / static_cast<double>(count);
    state.counters["ns/recomputed"] = recomputed > 0 ? ns_per_frame / static_cast<double>(recomputed) : 0.0;
    state.counters["allocs/frame"] = static_cast<double>(frame_allocations) / frames;
}
BENCHMARK(BM_SceneUpdate)
    ->ArgNames({"nodes", "changed%", "families"})
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1, 100}, {flat, families}})
    ->UseManualTime()
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

// A renderable whose program the installed fake GL links.
orvel::renderer::Renderable fake_renderable() {
    auto program = std::make_shared<const orvel::shader::LinkedProgram>(
        orvel::shader::LinkedProgram::create(orvel::shader::Program(100)));
    return {orvel::mesh::MeshEntry{std::make_shared<const orvel::mesh::VertexArrayObject>(7, 2160), 0, 0, 1080},
            std::make_shared<const orvel::shader::Material>(program)};
}

// The demo's ring section on its own timeline (from 40 s, before the camera
// jumps), with the scene's passes after each frame as the demo runs them.
// The renderable the timeline spawns is made on the fake GL, which stays
// installed while the rings live, keeping nothing but its counts.
class RingShow {
public:
    RingShow() {
        // Warm: the first frame spawns the rings, the second evaluates their
        // stacks a second time, which grows no buffer any more.
        for (int i = 0; i < 3; ++i) frame();
    }

    void frame() {
        const orvel::main::FrameTime time = timeline_.step();
        scene.process(time.t, time.dt);
        scene.update();
    }

    [[nodiscard]] const std::vector<orvel::main::Ring>& rings() const noexcept { return timeline_.timeline().rings(); }

    [[nodiscard]] std::uint64_t ring_instances() const {
        std::uint64_t instances = 0;
        for (const orvel::main::Ring& ring : rings()) instances += scene.node(ring.node).modifiers().instance_count();
        return instances;
    }

private:
    orvel::testing::FakeGl gl_{orvel::testing::FakeGl::Keep::counts_only};

public:
    Scene scene = make_scene();

private:
    TimelineStretch timeline_{scene, fake_renderable(), 40.0F, 60.0F};
};

// A stack holding copies of `stack`'s modifiers, in order: a node's own stack
// is evaluated only by Scene::update, so a benchmark of the evaluation alone
// runs on a copy.
ModifierStack copy_of(const ModifierStack& stack) {
    ModifierStack copy;
    for (const orvel::scene::ModifierSlot& slot : stack.slots()) {
        if (const auto* offset = dynamic_cast<const orvel::scene::Offset*>(slot.modifier.get())) {
            (void)copy.push(*offset);
        } else if (const auto* array = dynamic_cast<const orvel::scene::Array*>(slot.modifier.get())) {
            (void)copy.push(*array);
        }
    }
    return copy;
}

// The evaluation of one ring's modifier stack (offset, offset, array), as
// Scene::update runs it every frame; the argument picks the ring by its
// instance count.
void BM_RingEvaluate(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    RingShow show;
    const auto ring = std::ranges::find_if(show.rings(), [&](const orvel::main::Ring& candidate) {
        return show.scene.node(candidate.node).modifiers().instance_count() == n;
    });
    if (ring == show.rings().end()) {
        state.SkipWithError("no ring of that many instances");
        return;
    }
    ModifierStack stack = copy_of(show.scene.node(ring->node).modifiers());
    stack.evaluate(); // as warm as the ring's own stack

    std::uint64_t frame_allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        stack.evaluate();
        benchmark::DoNotOptimize(stack.instances().data());
        frame_allocations += orvel::testing::allocations_on_this_thread() - before;
    }
    state.counters["instances"] = static_cast<double>(stack.instance_count());
    state.counters["ns/instance"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RingEvaluate)->Arg(128)->ComputeStatistics("min", fastest)->Unit(benchmark::kNanosecond);

// A whole frame of the ring section: the timeline animates every ring (8 to
// 128 instances each, 1088 in all, beside the turning flamingo), then the
// scene's process and update passes.
void BM_RingShowFrame(benchmark::State& state) {
    RingShow show;
    std::uint64_t frame_allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        show.frame();
        frame_allocations += orvel::testing::allocations_on_this_thread() - before;
    }
    state.counters["rings"] = static_cast<double>(show.rings().size());
    state.counters["ns/instance"] =
        benchmark::Counter(static_cast<double>(show.ring_instances()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RingShowFrame)->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
