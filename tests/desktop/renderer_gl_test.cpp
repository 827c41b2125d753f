#include "main/assets.hpp"
#include "main/beat_clock.hpp"
#include "main/demo.hpp"
#include "main/frame_loop.hpp"
#include "math/math.hpp"
#include "support/gl_context.hpp"
#include "support/offscreen.hpp"
#include "support/test_gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The demo's set-up scene drawn by the real renderer into a framebuffer of
// the test's own and read back: what shows, where it shows, and what the
// GPU's instance records hold.
namespace {

using orvel::main::Demo;
using orvel::main::FrameTime;
using orvel::math::Mat4;
using orvel::math::Vec3;
using orvel::testing::drain_gl_errors;
using orvel::testing::OffscreenTarget;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Rgba = std::array<std::uint8_t, 4>;

constexpr int width = 320;
constexpr int height = 180;
// Beat 13: well after the fade-in (beat 1), long before the fade-out.
constexpr float lit_time = 8.0F;

FrameTime frame_at(float t) { return orvel::main::frame_time_at(t, 1.0F / 60.0F); }

orvel::main::ClearColor frame_clear_color(const FrameTime& time) {
    return orvel::main::clear_color(0.9F, orvel::main::fade(time.beat));
}

// The clear colour as the RGBA8 target stores it, up to a unit of rounding.
bool shows_clear_color(const Rgba& pixel, const orvel::main::ClearColor& colour) {
    const std::array channels{colour.red, colour.green, colour.blue};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const float want = std::clamp(channels[i], 0.0F, 1.0F) * 255.0F;
        if (std::abs(static_cast<float>(pixel[i]) - want) > 1.0F) return false;
    }
    return true;
}

// A lit flamingo texel: red up and clearly above green. The sky has red
// well below green; an unlit or untextured surface is near black.
bool pinkish(const Rgba& p) { return p[0] >= 64 && int{p[0]} >= int{p[1]} + 20; }

struct PinkStats {
    std::size_t count = 0;
    double x = 0; // centroid, pixels from the left
    double y = 0; // centroid, pixels from the bottom
};

PinkStats pink_stats(const std::vector<Rgba>& pixels) {
    PinkStats stats;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (!pinkish(pixels[i])) continue;
        ++stats.count;
        stats.x += static_cast<double>(i % width);
        stats.y += static_cast<double>(i / width);
    }
    if (stats.count > 0) {
        stats.x /= static_cast<double>(stats.count);
        stats.y /= static_cast<double>(stats.count);
    }
    return stats;
}

// The share of pinkish pixels in the middle third of the target, both ways.
double central_pink_share(const std::vector<Rgba>& pixels) {
    std::size_t pink = 0;
    std::size_t all = 0;
    for (int y = height / 3; y < 2 * height / 3; ++y) {
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            ++all;
            if (pinkish(pixels[static_cast<std::size_t>(y * width + x)])) ++pink;
        }
    }
    return static_cast<double>(pink) / static_cast<double>(all);
}

// One instance record as plain floats, which a failure prints readably.
using Record = std::array<float, 16>;

std::vector<Record> as_records(std::span<const Mat4> matrices) {
    std::vector<Record> records(matrices.size());
    std::memcpy(records.data(), matrices.data(), matrices.size_bytes());
    return records;
}

// The first `count` records of the renderer's GPU instance store.
std::vector<Record> gpu_records(const orvel::renderer::Renderer& renderer, std::size_t count) {
    std::vector<Record> records(count, Record{});
    orvel::testing::test_gl().GetNamedBufferSubData(renderer.instance_buffer().buffer().id(), 0,
                                                    static_cast<orvel::opengl::GLsizeiptr>(count * sizeof(Record)),
                                                    records.data());
    return records;
}

// A frame as the frame loop draws it, into the test's target: the loop's
// clear colour, depth test on, then the demo's scene passes and renderer.
class RendererGl : public orvel::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        target.emplace(width, height);
        fresh_demo();
    }
    // The set-up as the program builds it, sized to the target.
    void fresh_demo() {
        demo.reset();
        printed.clear();
        demo.emplace(Demo::create(
            orvel::main::embedded_assets(), width, height,
            [this](std::string_view text) { printed.emplace_back(text); }, random));
    }
    void TearDown() override {
        demo.reset();
        target.reset();
        GlTest::TearDown();
    }

    void draw(float t) {
        const FrameTime time = frame_at(t);
        const auto colour = frame_clear_color(time);
        target->bind_and_clear();
        orvel::gl().ClearColor(colour.red, colour.green, colour.blue, colour.alpha);
        orvel::gl().Clear(orvel::opengl::gl_enum::COLOR_BUFFER_BIT | orvel::opengl::gl_enum::DEPTH_BUFFER_BIT);
        orvel::gl().Enable(orvel::opengl::gl_enum::DEPTH_TEST);
        demo->render(time);
    }

    [[nodiscard]] const orvel::renderer::Renderer& renderer() const { return demo->renderer(); }

    std::vector<std::string> printed;
    orvel::main::SeededBits random{1};
    std::optional<OffscreenTarget> target;
    std::optional<Demo> demo;
};

// Once lit, the two flamingos at the origin fill the middle of the frame
// with textured, sunlit pink, and the sky shows at the corners. Before beat
// 0 the shaders' beat fade keeps them black on a black clear.
TEST_F(RendererGl, TheSetUpSceneShowsTheFlamingosOnTheClearColour) {
    ASSERT_EQ(printed.size(), 1U) << "the program, printed once";
    EXPECT_THAT(printed[0], StartsWith("Program: LinkedProgram {\n"));

    const struct {
        const char* what;
        float t;
        bool pink;
    } cases[] = {
        {"lit, beat 13", lit_time, true},
        {"before beat 0", 1.0F, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        draw(c.t);
        const std::vector<Rgba> pixels = target->pixels();
        const auto colour = frame_clear_color(frame_at(c.t));
        for (const auto& [x, y] : {std::array{0, 0}, std::array{width - 1, 0}, std::array{0, height - 1},
                                   std::array{width - 1, height - 1}}) {
            const Rgba& corner = pixels[static_cast<std::size_t>(y * width + x)];
            EXPECT_TRUE(shows_clear_color(corner, colour)) << "corner (" << x << ", " << y << "): " << int{corner[0]}
                                                           << " " << int{corner[1]} << " " << int{corner[2]};
        }
        const double share = central_pink_share(pixels);
        if (c.pink) {
            EXPECT_GT(share, 0.3) << "pinkish share of the middle third";
        } else {
            EXPECT_EQ(pink_stats(pixels).count, 0U);
        }
    }
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

// With one flamingo left, moving it moves its pixels in the very next frame,
// which sends only its changed record rather than rebuilding.
TEST_F(RendererGl, AMovedNodeMovesItsPixelsInTheNextFrame) {
    const struct {
        const char* what;
        Vec3 translation;
        bool sideways;    // else upwards
        double min_shift; // of the centroid along that way, pixels
    } cases[] = {
        {"one unit right", {1.0F, 0.0F, 0.0F}, true, 50.0},
        {"half a unit up", {0.0F, 0.5F, 0.0F}, false, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_demo();
        ASSERT_TRUE(demo->scene().remove(demo->flamingo()));
        draw(lit_time);
        ASSERT_TRUE(renderer().last_frame().rebuilt);
        const PinkStats before = pink_stats(target->pixels());
        ASSERT_GT(before.count, 1000U);

        demo->scene().node_mut(demo->flamingo_end()).transform_mut().translation = c.translation;
        draw(lit_time);
        ASSERT_FALSE(renderer().last_frame().rebuilt);
        const PinkStats after = pink_stats(target->pixels());
        ASSERT_GT(after.count, 1000U);

        const double right = after.x - before.x;
        const double up = after.y - before.y;
        EXPECT_GE(c.sideways ? right : up, c.min_shift) << "right " << right << ", up " << up;
        EXPECT_LT(std::abs(c.sideways ? up : right), 10.0) << "right " << right << ", up " << up;
        EXPECT_THAT(drain_gl_errors(), IsEmpty());
    }
}

// What the GPU draws from is what the renderer computed: after the first
// frame's full upload and after frames that send only a changed range, at
// the back and at the front of the draw list.
TEST_F(RendererGl, TheGpuInstanceRecordsEqualTheRenderersAfterRebuildAndPartialUpload) {
    const struct {
        const char* what;
        std::optional<std::size_t> moved_item; // index into the draw list
        Vec3 translation;
        bool rebuilt;
    } frames[] = {
        {"first frame", std::nullopt, {}, true},
        {"last item moved", 1, {0.75F, -0.25F, 0.5F}, false},
        {"first item moved", 0, {-0.5F, 0.25F, -1.0F}, false},
    };
    std::vector<Record> previous;
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        if (frame.moved_item.has_value()) {
            ASSERT_EQ(renderer().draw_list().size(), 2U);
            const auto id = renderer().draw_list()[*frame.moved_item].node;
            demo->scene().node_mut(id).transform_mut().translation = frame.translation;
        }
        draw(lit_time);
        ASSERT_EQ(renderer().last_frame().rebuilt, frame.rebuilt);

        const std::span<const Mat4> records = renderer().instance_data();
        ASSERT_EQ(records.size(), 2U);
        if (frame.moved_item.has_value()) {
            // The record did change, so equal stores are not stale ones.
            const std::size_t moved = renderer().draw_list()[*frame.moved_item].first_instance;
            ASSERT_NE(as_records(records)[moved], previous[moved]);
            const Mat4& world = records[moved];
            EXPECT_EQ((std::array{world[3][0], world[3][1], world[3][2]}),
                      (std::array{frame.translation.x, frame.translation.y, frame.translation.z}));
        }
        ASSERT_GE(renderer().instance_buffer().capacity(), records.size());
        previous = as_records(records);
        EXPECT_EQ(gpu_records(renderer(), records.size()), previous);
    }
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

} // namespace
