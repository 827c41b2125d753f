// The CPU cost of a frame's scene passes and rendering, on the fake GL keeping
// nothing but its counts: calls issued and bytes handed to buffers per frame,
// beside the time of Scene::process + Scene::update + Renderer::render and
// the heap allocations a warm frame makes.
//
//   (a) the demo's start-up scene: two flamingos turning
//   (b) the ring section: sixteen rings of 8k instances (1088) plus one
//       flamingo, every ring changing every frame (the demo's timeline)
//   (c) 10 000 static nodes in 10 batches, nothing changing
//
// Then the whole demo frame, section by section of the show (BM_DemoFrame):
// the demo's own rendering set-up (Demo::create) on the same fake and
// the frame loop's own pass (run_pass: poll, clock, timeline, clear, passes,
// render, swap) at 60 frames per second of music from 0 s, with a seeded
// random source.

#include "allocation_counter.hpp"
#include "bench_clock.hpp"
#include "main/beat_clock.hpp"
#include "main/demo.hpp"
#include "main/frame_grid.hpp"
#include "main/frame_loop.hpp"
#include "main/sections.hpp"
#include "opengl/gl.hpp"
#include "renderer/camera.hpp"
#include "renderer/renderer.hpp"
#include "scene/scene.hpp"
#include "shader/material.hpp"
#include "shader/program.hpp"
#include "support/demo_driver.hpp"
#include "support/fake_gl.hpp"
#include "timeline_stretch.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvel::bench::fastest;
using orvel::bench::thread_seconds;
using orvel::bench::TimelineStretch;

using orvel::opengl::GLuint;
using orvel::renderer::Renderable;
using orvel::renderer::Renderer;
using orvel::scene::Node;
using orvel::scene::Scene;
using orvel::testing::FakeDriver;
using orvel::testing::FakeGl;

// A scene, its renderables and a renderer on the fake GL, which keeps only
// its counts and is installed first and so removed last. The programs report
// no uniforms and no uniform block.
class Bench {
public:
    Bench() {
        gl_.uniform_block_indices["FrameData"] = orvel::opengl::gl_enum::INVALID_INDEX;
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
    [[nodiscard]] const FakeGl::Counts& gl_counts() const noexcept { return gl_.counts; }

private:
    FakeGl gl_{FakeGl::Keep::counts_only};

public:
    Scene scene{orvel::renderer::Camera(orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, 16.0F / 9.0F)};

private:
    std::shared_ptr<const orvel::mesh::VertexArrayObject> vertex_array_ =
        std::make_shared<const orvel::mesh::VertexArrayObject>(7, 2160);
    std::vector<std::shared_ptr<const orvel::shader::Material>> materials_;
    std::optional<Renderer> renderer_;
};

enum Shape : std::int64_t { start_up = 0, rings = 1, static_nodes = 2 };

void BM_Frame(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    Bench bench;
    // The demo's own timeline drives (a) and (b): from 8 s the two turning
    // flamingos; from 40 s, after catching up on beats 32 and 64, the rings.
    std::optional<TimelineStretch> timeline;
    switch (shape) {
    case start_up: timeline.emplace(bench.scene, bench.renderable(0), 8.0F, 16.0F); break;
    // Before the jumps from 61.875 s.
    case rings: timeline.emplace(bench.scene, bench.renderable(0), 40.0F, 60.0F); break;
    case static_nodes:
        for (int i = 0; i < 10'000; ++i) {
            Node node("node");
            node.transform_mut().translation = {static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0F};
            bench.scene.spawn(std::move(node).with_renderable(bench.renderable(static_cast<std::size_t>(i % 10))));
        }
        break;
    }

    // The static scene has no timeline: its frames stay at the start-up's
    // first time, which nothing in it reads but the frame's uniform block.
    const float dt = TimelineStretch::dt;
    auto step = [&] { return timeline ? timeline->step().t : 8.0F; };
    // Warm: the first frame rebuilds and grows every array.
    for (int i = 0; i < 3; ++i) bench.frame(step(), dt, 80.0F);

    std::uint64_t allocations = 0;
    FakeGl::Counts totals;
    for (auto _ : state) {
        const float t = step();
        const FakeGl::Counts before = bench.gl_counts();
        const std::uint64_t allocated = orvel::testing::allocations_on_this_thread();
        const double start = thread_seconds();
        bench.frame(t, dt, 80.0F);
        const double elapsed = thread_seconds() - start;
        allocations += orvel::testing::allocations_on_this_thread() - allocated;
        totals.calls += bench.gl_counts().calls - before.calls;
        totals.buffer_bytes += bench.gl_counts().buffer_bytes - before.buffer_bytes;
        state.SetIterationTime(elapsed);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(bench.scene.order().size());
    state.counters["gl_calls/frame"] = static_cast<double>(totals.calls) / frames;
    state.counters["bytes/frame"] = static_cast<double>(totals.buffer_bytes) / frames;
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

using orvel::main::sections;

// The show stepped as the capture steps it: 60 frames per second of music from 0 s.
const orvel::main::FrameGrid show_grid{0, 60};
const auto show_frames = static_cast<int>(orvel::main::frames_in_run(show_grid.fps));
// The first frame of a section makes what the structure change at its start
// calls for (the row's modifiers, the rings, their removal) and rebuilds the
// draw list; the second may still grow the second instance buffer of a new
// modifier stack, which reaches full size at the stack's second evaluation.
// The rest are the section's warm frames.
constexpr int entry_frames = 2;

float show_time(int frame) { return static_cast<float>(static_cast<double>(show_grid.music_ns(frame)) * 1e-9); }

std::size_t section_of(int frame) {
    return static_cast<std::size_t>(orvel::main::section_at(orvel::main::beat_at(show_time(frame))).id);
}

// Frames [first, end) of a section.
struct FrameRange {
    int first = 0;
    int end = 0;
};

FrameRange frames_of(std::size_t section) {
    FrameRange range{show_frames, show_frames};
    for (int frame = 0; frame < show_frames; ++frame) {
        if (section_of(frame) != section) continue;
        range.first = std::min(range.first, frame);
        range.end = frame + 1;
    }
    return range;
}

// One section of the show, one frame per iteration: the demo is built and
// run from the first frame of the show up to the section's warm frames, which
// are then timed (thread CPU time of the whole pass) and counted. Counters:
// allocs/frame, max_allocs and allocating_frames over the warm frames,
// allocs_1st and allocs_2nd in the section's first two frames, GL calls and
// bytes per warm frame, and the nodes at the section's end.
void BM_DemoFrame(benchmark::State& state, std::size_t section) {
    const FrameRange range = frames_of(section);
    // The demo's program as the driver reports it: one sampler, "u_Albedo".
    FakeDriver driver({{"u_Albedo", 1, orvel::opengl::gl_enum::SAMPLER_2D}}, FakeGl::Keep::counts_only);
    orvel::main::Demo demo = driver.create();
    const FakeGl::Counts& counts = driver.fake.counts;
    orvel::main::FrameClock clock;
    orvel::main::GridSources sources(show_grid, {1920, 1080});
    int frame = 0;
    auto pass = [&] {
        sources.at(frame);
        (void)orvel::main::run_pass(sources, demo, clock);
        ++frame;
    };

    while (frame < range.first) pass();
    std::array<std::uint64_t, entry_frames> entry_allocations{};
    for (std::uint64_t& made : entry_allocations) {
        const std::uint64_t allocated = orvel::testing::allocations_on_this_thread();
        pass();
        made = orvel::testing::allocations_on_this_thread() - allocated;
    }

    std::uint64_t allocations = 0;
    std::uint64_t most = 0;
    int allocating_frames = 0;
    FakeGl::Counts totals;
    for (auto _ : state) {
        const FakeGl::Counts before = counts;
        const std::uint64_t allocated = orvel::testing::allocations_on_this_thread();
        const double start = thread_seconds();
        pass();
        const double elapsed = thread_seconds() - start;
        const std::uint64_t made = orvel::testing::allocations_on_this_thread() - allocated;
        allocations += made;
        most = std::max(most, made);
        if (made != 0) ++allocating_frames;
        totals.calls += counts.calls - before.calls;
        totals.buffer_bytes += counts.buffer_bytes - before.buffer_bytes;
        state.SetIterationTime(elapsed);
    }
    if (frame != range.end) {
        state.SkipWithError(fmt::format("ran to frame {}, the section ends at {}", frame, range.end).c_str());
        return;
    }
    const auto frames = static_cast<double>(state.iterations());
    // The section's title for tables, from the show's own list.
    state.SetLabel(std::string(sections[section].title));
    state.counters["first_frame"] = static_cast<double>(range.first);
    state.counters["nodes"] = static_cast<double>(demo.scene().order().size());
    state.counters["allocs_1st"] = static_cast<double>(entry_allocations[0]);
    state.counters["allocs_2nd"] = static_cast<double>(entry_allocations[1]);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["max_allocs"] = static_cast<double>(most);
    state.counters["allocating_frames"] = static_cast<double>(allocating_frames);
    state.counters["gl_calls/frame"] = static_cast<double>(totals.calls) / frames;
    state.counters["bytes/frame"] = static_cast<double>(totals.buffer_bytes) / frames;
}

// Every section runs exactly its own warm frames, so the counts cover the
// whole of it and no frame of the next.
[[maybe_unused]] const bool demo_frames_registered = [] {
    for (std::size_t section = 0; section < sections.size(); ++section) {
        const FrameRange range = frames_of(section);
        benchmark::RegisterBenchmark(fmt::format("BM_DemoFrame/{}", sections[section].name).c_str(), BM_DemoFrame,
                                     section)
            ->Iterations(range.end - range.first - entry_frames)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
