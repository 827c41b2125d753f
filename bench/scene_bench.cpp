// Scene::update and modifier evaluation, with the allocations each frame makes.
//
// Every allocation of this executable goes through the counting operator new
// of the allocation counter; a benchmark reads the counter around the code it
// measures and reports allocations per frame beside its timings.

#include "allocation_counter.hpp"
#include "bench_clock.hpp"
#include "scene/array.hpp"
#include "scene/offset.hpp"
#include "scene/scene.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

namespace {

using orvel::bench::fastest;
using orvel::bench::thread_seconds;

using orvel::math::Quat;
using orvel::math::quat_about;
using orvel::math::quat_xyzw;
using orvel::math::turn;
using orvel::math::Vec3;
using orvel::renderer::Transform;
using orvel::scene::Array;
using orvel::scene::ModifierHandle;
using orvel::scene::ModifierStack;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Offset;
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

struct RingHandles {
    ModifierHandle<Offset> spin;
    ModifierHandle<Offset> radius;
};

// The demo's ring: stand up, push out, copy n times around Z.
RingHandles push_ring(ModifierStack& stack, std::uint32_t n) {
    Transform stand_up;
    stand_up.rotation = quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
    const auto spin = stack.push(Offset(stand_up));
    Transform out;
    out.translation = {1.0F, 0.0F, 0.0F};
    const auto radius = stack.push(Offset(out));
    Transform step;
    step.rotation = glm::normalize(quat_about({0, 0, 1}, 360.0F / static_cast<float>(n)));
    stack.push(Array(step, n));
    return RingHandles{spin, radius};
}

// The frame's work on one ring: two parameter changes and one evaluation.
void BM_RingEvaluate(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    ModifierStack stack;
    const RingHandles ring = push_ring(stack, n);
    stack.evaluate();
    stack.evaluate();

    const Vec3 axis = glm::normalize(Vec3(0.3F, 0.5F, 0.7F));
    std::uint64_t frame_allocations = 0;
    float s = 0.0F;
    for (auto _ : state) {
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        turn(stack.get_mut(ring.spin).transform.rotation, quat_about(axis, 1.5F));
        s += 0.01F;
        stack.get_mut(ring.radius).transform.translation = {2.0F + std::sin(s), 0.0F, 0.0F};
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

// A whole frame of the demo's sixteen rings (8 to 128 instances each, 1088 in
// all): animate every ring as the timeline does, then process and update.
void BM_RingShowFrame(benchmark::State& state) {
    Scene scene = make_scene();
    struct Ring {
        RingHandles modifiers;
        NodeId node;
        Vec3 axis;
    };
    std::vector<Ring> rings;
    for (std::uint32_t k = 1; k <= 16; ++k) {
        Node node("grid");
        node.transform_mut().scale = Vec3(static_cast<float>(k));
        const NodeId id = scene.spawn(std::move(node));
        const RingHandles handles = push_ring(scene.node_mut(id).modifiers(), 8 * k);
        rings.push_back(Ring{handles, id, glm::normalize(Vec3(0.3F, 0.5F + 0.01F * static_cast<float>(k), 0.7F))});
    }
    auto frame = [&](float t) {
        const float s = std::sin(t * 0.5F);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const auto position = static_cast<float>(i + 1);
            ModifierStack& modifiers = scene.node_mut(rings[i].node).modifiers();
            turn(modifiers.get_mut(rings[i].modifiers.spin).transform.rotation,
                 quat_about(rings[i].axis, (position + 40.0F) * 0.1F));
            turn(scene.node_mut(rings[i].node).transform_mut().rotation,
                 quat_about(rings[i].axis, (position + 15.707964F) * 0.1F));
            modifiers.get_mut(rings[i].modifiers.radius).transform.translation = {2.0F * position + s, 0, 0};
        }
        scene.process(t, 1.0F / 60.0F);
        scene.update();
    };
    frame(0.0F);
    frame(0.1F);

    std::uint64_t frame_allocations = 0;
    float t = 0.2F;
    for (auto _ : state) {
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        frame(t);
        t += 1.0F / 60.0F;
        frame_allocations += orvel::testing::allocations_on_this_thread() - before;
    }
    state.counters["ns/instance"] =
        benchmark::Counter(1088.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RingShowFrame)->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
