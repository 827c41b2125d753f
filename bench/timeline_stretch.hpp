#pragma once

#include "main/beat_clock.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "main/timeline.hpp"
#include "renderer/renderable.hpp"
#include "scene/scene.hpp"

#include <utility>

namespace orvel::bench {

// The demo's own timeline, seeded, played round and round one stretch of the
// show at 60 frames per second, so a benchmark's scene stays what that
// stretch makes it however many frames the benchmark takes. The first frame
// catches up on every beat before the stretch: from 40 s, the row at beat 32
// and the rings at 64.
class TimelineStretch {
public:
    static constexpr float dt = 1.0F / 60.0F;

    // Spawns the demo's two start-up nodes into `scene`, both drawing
    // `flamingo`; frames run from `t_first` (exclusive) up to `t_last`.
    TimelineStretch(scene::Scene& scene, renderer::Renderable flamingo, float t_first, float t_last)
        : scene_(&scene), flamingo_(std::move(flamingo)), t_first_(t_first), t_last_(t_last), t_(t_first),
          timeline_(start_up(scene, flamingo_, random_)) {}
    TimelineStretch(const TimelineStretch&) = delete;
    TimelineStretch& operator=(const TimelineStretch&) = delete;

    // Moves on one frame (back to the start past the end) and runs both
    // halves of the timeline for it, as the frame loop does.
    main::FrameTime step() {
        if (t_ + dt < t_last_) {
            t_ += dt;
        } else {
            // Back to the start: no span of beats runs backwards.
            t_ = t_first_;
            clock_.previous_beat = main::beat_at(t_);
        }
        const main::FrameTime time = main::frame_time_at(t_, dt, clock_.previous_beat);
        timeline_.first_half(*scene_, flamingo_, time, clock_);
        timeline_.second_half(*scene_, time);
        main::carry_beats(clock_, time);
        return time;
    }

    [[nodiscard]] const main::Timeline& timeline() const noexcept { return timeline_; }

private:
    // In the demo's order: F, then E.
    static main::Timeline start_up(scene::Scene& scene, const renderer::Renderable& flamingo,
                                   main::RandomBits& random) {
        const scene::NodeId f = scene.spawn(scene::Node("flamingo").with_renderable(flamingo));
        const scene::NodeId e = scene.spawn(scene::Node("flamingo_end").with_renderable(flamingo));
        return main::Timeline(f, e, random);
    }

    scene::Scene* scene_;
    renderer::Renderable flamingo_;
    float t_first_;
    float t_last_;
    float t_;
    main::SeededBits random_{1};
    main::FrameClock clock_;
    main::Timeline timeline_;
};

} // namespace orvel::bench
