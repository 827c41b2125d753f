// The CPU cost of a frame's scene passes and rendering, on a GL table that
// does nothing but count: calls issued and bytes handed to buffers per frame,
// beside the time of Scene::process + Scene::update + Renderer::render and
// the heap allocations a warm frame makes.
//
//   (a) the demo's start-up scene: two flamingos turning
//   (b) the ring section: sixteen rings of 8k instances (1088) plus one
//       flamingo, every ring changing every frame (the demo's timeline)
//   (c) 10 000 static nodes in 10 batches, nothing changing

#include "allocation_counter.hpp"
#include "bench_clock.hpp"
#include "opengl/gl.hpp"
#include "renderer/camera.hpp"
#include "renderer/renderer.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "main/timeline.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "shader/program.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

using orvel::bench::fastest;
using orvel::bench::thread_seconds;

using orvel::opengl::GLenum;
using orvel::opengl::GLint;
using orvel::opengl::GLintptr;
using orvel::opengl::GLsizei;
using orvel::opengl::GLsizeiptr;
using orvel::opengl::GLuint;
using orvel::renderer::Renderable;
using orvel::renderer::Renderer;
using orvel::scene::Node;
using orvel::scene::Scene;

struct GlCounts {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};
GlCounts counts;
GLuint next_name = 1;

template <typename Sig>
struct Counting;

template <typename R, typename... A>
struct Counting<R (*)(A...)> {
    static R call(A...) {
        ++counts.calls;
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// Every entry counts its call; the few whose answers the code depends on
// answer like a driver would.
orvel::opengl::GlFunctions counting_table() {
    orvel::opengl::GlFunctions table;
#define ORVEL_GL_FUNCTION(ret, name, params) table.name = &Counting<decltype(table.name)>::call;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
    table.GenBuffers = [](GLsizei n, GLuint* names) {
        ++counts.calls;
        for (GLsizei i = 0; i < n; ++i) names[i] = next_name++;
    };
    table.GenVertexArrays = table.GenBuffers;
    table.GetIntegerv = [](GLenum, GLint* value) {
        ++counts.calls;
        *value = 32;
    };
    table.GetProgramiv = [](GLuint, GLenum, GLint* value) {
        ++counts.calls;
        *value = 0;
    };
    table.GetUniformBlockIndex = [](GLuint, const char*) -> GLuint {
        ++counts.calls;
        return orvel::opengl::gl_enum::INVALID_INDEX;
    };
    table.BufferData = [](GLenum, GLsizeiptr size, const void* data, GLenum) {
        ++counts.calls;
        if (data != nullptr) counts.bytes += static_cast<std::uint64_t>(size);
    };
    table.BufferSubData = [](GLenum, GLintptr, GLsizeiptr size, const void*) {
        ++counts.calls;
        counts.bytes += static_cast<std::uint64_t>(size);
    };
    return table;
}

// Installs the counting table for as long as it lives.
class CountingGl {
public:
    CountingGl() : previous_(orvel::opengl::install_functions(counting_table())) {}
    ~CountingGl() { orvel::opengl::install_functions(previous_); }
    CountingGl(const CountingGl&) = delete;
    CountingGl& operator=(const CountingGl&) = delete;

private:
    orvel::opengl::GlFunctions previous_;
};

// A scene, its renderables and a renderer on the counting table, which is
// installed first and so removed last.
class Bench {
public:
    Bench() {
        for (int i = 0; i < 10; ++i) {
            auto program = std::make_shared<const orvel::shader::LinkedProgram>(
                orvel::shader::LinkedProgram::create(orvel::shader::Program(static_cast<GLuint>(100 + i))));
            materials_.push_back(std::make_shared<const orvel::shader::Material>(program));
        }
        renderer_.emplace(Renderer::create());
    }

    Renderable renderable(std::size_t material) const {
        return Renderable(orvel::mesh::MeshEntry{vertex_array_, 0, 0, 1080}, materials_[material]);
    }

    void frame(float t, float dt, float beat) {
        scene.process(t, dt);
        scene.update();
        render(t, dt, beat);
    }
    void render(float t, float dt, float beat) { renderer_->render(scene, t, dt, beat); }

private:
    CountingGl gl_;

public:
    Scene scene{orvel::renderer::Camera(orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, 16.0F / 9.0F)};

private:
    std::shared_ptr<const orvel::mesh::VertexArrayObject> vertex_array_ =
        std::make_shared<const orvel::mesh::VertexArrayObject>(7);
    std::vector<std::shared_ptr<const orvel::shader::Material>> materials_;
    std::optional<Renderer> renderer_;
};

enum Shape : std::int64_t { start_up = 0, rings = 1, static_nodes = 2 };

void BM_Frame(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    Bench bench;
    // The demo's own timeline drives (a) and (b): from 8 s the two turning
    // flamingos; from 40 s, after catching up on beats 32 and 64, the rings.
    const orvel::renderer::Renderable flamingo = bench.renderable(0);
    orvel::main::SeededBits random(1);
    std::optional<orvel::main::Timeline> timeline;
    orvel::main::FrameClock clock;
    float t_first = 8.0F;
    float t_last = 16.0F;
    switch (shape) {
    case start_up:
    case rings:
        timeline.emplace(bench.scene.spawn(Node("flamingo").with_renderable(flamingo)),
                         bench.scene.spawn(Node("flamingo_end").with_renderable(flamingo)), random);
        if (shape == rings) {
            t_first = 40.0F;
            t_last = 60.0F;  // before the jumps from 61.875 s
        }
        break;
    case static_nodes:
        for (int i = 0; i < 10'000; ++i) {
            Node node("node");
            node.transform_mut().translation = {static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0F};
            bench.scene.spawn(std::move(node).with_renderable(bench.renderable(static_cast<std::size_t>(i % 10))));
        }
        break;
    }

    const float dt = 1.0F / 60.0F;
    float t = t_first;
    auto step = [&] {
        // Round and round one stretch of the section, so the scene stays
        // what it is however many frames the benchmark takes.
        t = t + dt < t_last ? t + dt : t_first;
        if (!timeline) return;
        const auto time = orvel::main::frame_time_at(t, dt);
        timeline->first_half(bench.scene, flamingo, time, clock);
        timeline->second_half(bench.scene, time);
        clock.previous_beat_index = time.beat_index;
    };
    // Warm: the first frame rebuilds and grows every array.
    for (int i = 0; i < 3; ++i) {
        step();
        bench.frame(t, dt, 80.0F);
    }

    std::uint64_t allocations = 0;
    GlCounts totals;
    for (auto _ : state) {
        step();
        const GlCounts before = counts;
        const std::uint64_t allocated = orvel::testing::allocations_on_this_thread();
        const double start = thread_seconds();
        bench.frame(t, dt, 80.0F);
        const double elapsed = thread_seconds() - start;
        allocations += orvel::testing::allocations_on_this_thread() - allocated;
        totals.calls += counts.calls - before.calls;
        totals.bytes += counts.bytes - before.bytes;
        state.SetIterationTime(elapsed);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(bench.scene.order().size());
    state.counters["gl_calls/frame"] = static_cast<double>(totals.calls) / frames;
    state.counters["bytes/frame"] = static_cast<double>(totals.bytes) / frames;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_Frame)
    ->ArgName("scene(0=start-up,1=rings,2=static10k)")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

// Renderer::render alone on the static scene, the passes left out: the
// renderer's share of a frame once the scene has nothing to report.
void BM_RenderOnlyStatic(benchmark::State& state) {
    Bench bench;
    for (int i = 0; i < 10'000; ++i) {
        bench.scene.spawn(Node("node").with_renderable(bench.renderable(static_cast<std::size_t>(i % 10))));
    }
    bench.frame(0, 0, 0);
    bench.frame(0, 0, 0);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t allocated = orvel::testing::allocations_on_this_thread();
        const double start = thread_seconds();
        bench.render(0, 0, 0);
        state.SetIterationTime(thread_seconds() - start);
        allocations += orvel::testing::allocations_on_this_thread() - allocated;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderOnlyStatic)->UseManualTime()->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
