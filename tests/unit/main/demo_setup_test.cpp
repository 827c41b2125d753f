/*
 * Builds the demo through a fake driver over a fake GL and checks set-up, frames and tear-down
 * from the recorded calls. FakeDriver takes the active uniforms the fake program reports, create()
 * runs the set-up and records the program print, and first() locates a call in the log. Later
 * tests drive the timeline halves, set_aspect and render with frame_time_at. They then inspect
 * texture binds, batches, the camera, node rotations and, after the Demo is destroyed, the order
 * of the deletion calls.
 */
#include "main/demo.hpp"

#include "main/assets.hpp"
#include "main/frame_loop.hpp"
#include "opengl/gl.hpp"
#include "support/demo_driver.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvel::main::Demo;
using orvel::main::FrameClock;
using orvel::testing::FakeDriver;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Uniform types in the form the fake program reports them.
constexpr unsigned sampler_2d = GL_SAMPLER_2D;
constexpr unsigned vec4_type = GL_FLOAT_VEC4;

TEST(DemoSetUp, BuildsInOrderAndPrintsTheProgramAfterLinking) {
    FakeDriver driver({{"u_Time", 1, vec4_type}, {"u_Albedo", 1, sampler_2d}});
    const Demo demo = driver.create();

    // Texture with nearest filtering, mesh buffer, program (printed),
    // mesh upload, renderer: each step before the next.
    const std::vector<std::string> milestones = {
        "CreateTextures(3553",
        "TextureParameteri(1, 10241, 9984)",
        "TextureParameteri(1, 10240, 9728)",
        "GenVertexArrays",
        "CreateShader(35633",
        "CreateShader(35632",
        "LinkProgram",
        "print",
        "MapBuffer(34962",
        "BindBufferBase(35345, 0",
        "GetIntegerv(35661",
    };
    std::vector<std::size_t> positions;
    // first gives a call's position in the log, at or past its end when the call never happened.
    // Each milestone must exist and come after the one before it.
    for (const auto& milestone : milestones) positions.push_back(driver.first(milestone));
    for (std::size_t i = 0; i < milestones.size(); ++i) {
        ASSERT_LT(positions[i], driver.fake.calls.size()) << milestones[i] << " never happened";
        if (i > 0) {
            EXPECT_LT(positions[i - 1], positions[i]) << milestones[i - 1] << " before " << milestones[i];
        }
    }
    // Nearest filtering replaces the linear filtering the texture was made with.
    EXPECT_LT(driver.first("TextureParameteri(1, 10241, 9987)"), positions[1]);

    EXPECT_TRUE(driver.printed.starts_with("Program: LinkedProgram {\n    program: Program(\n")) << driver.printed;
    EXPECT_TRUE(driver.printed.ends_with("}\n")) << driver.printed;
    EXPECT_NE(driver.printed.find("name: \"u_Albedo\""), std::string::npos);

    const auto& scene = demo.scene();
    // Both start-up nodes share the template renderable, and the camera sits on +Z with the stated
    // perspective.
    EXPECT_EQ(scene.order().size(), 2U);
    EXPECT_EQ(scene.node(demo.flamingo()).name(), "flamingo");
    EXPECT_EQ(scene.node(demo.flamingo_end()).name(), "flamingo_end");
    EXPECT_EQ(scene.node(demo.flamingo()).renderable(), demo.renderable_template());
    EXPECT_EQ(scene.node(demo.flamingo_end()).renderable(), demo.renderable_template());
    EXPECT_EQ(scene.camera().transform.translation, orvel::math::Vec3(0.0F, 0.0F, 1.7320509F));
    EXPECT_EQ(scene.camera().aspect, 1920.0F / 1080.0F);
    EXPECT_EQ(std::get<orvel::renderer::Perspective>(scene.camera().projection),
              (orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}));
    EXPECT_EQ(demo.renderable_template().mesh().index_count, 1080U);
}

// The texture is attached only where the program samples "u_Albedo" as a 2D
// texture; otherwise the material draws without one and nothing is said.
TEST(DemoSetUp, AttachesTheTextureOnlyToA2DSamplerNamedAlbedo) {
    const struct {
        const char* name;
        std::vector<FakeGl::ActiveVariable> uniforms;
        bool textured;
    } cases[] = {
        {"the demo's program", {{"u_Albedo", 1, sampler_2d}}, true},
        {"no such uniform", {{"u_Time", 1, vec4_type}}, false},
        {"a uniform of that name that is no sampler", {{"u_Albedo", 1, vec4_type}}, false},
        {"a cube sampler", {{"u_Albedo", 1, GL_SAMPLER_CUBE}}, false},
    };
    for (const auto& c : cases) {
        FakeDriver driver(c.uniforms);
        Demo demo = driver.create();
        const auto& textures = demo.renderable_template().material()->textures();
        EXPECT_EQ(textures.size(), c.textured ? 1U : 0U) << c.name;

        driver.fake.calls.clear();
        FrameClock clock;
        // One full frame in the loop's order: first half of the timeline, aspect, second half,
        // then render.
        demo.timeline_first_half(orvel::main::frame_time_at(8.0F, 0.016F), clock);
        demo.set_aspect({1920, 1080});
        demo.timeline_second_half(orvel::main::frame_time_at(8.0F, 0.016F));
        demo.render(orvel::main::frame_time_at(8.0F, 0.016F));
        const auto binds = std::ranges::count_if(
            driver.fake.calls, [](const std::string& call) { return call.starts_with("BindTextureUnit(0, 1)"); });
        EXPECT_EQ(binds, c.textured ? 1 : 0) << c.name;
        // Both start-up nodes, one batch of two.
        ASSERT_EQ(demo.renderer().batches().size(), 1U) << c.name;
        EXPECT_EQ(demo.renderer().batches()[0].instance_count, 2U) << c.name;
        // The program print still opens the output, so a missing texture adds no message ahead of
        // it.
        EXPECT_EQ(driver.printed.find("Program: "), 0U) << c.name;
    }
}

TEST(DemoSetUp, AspectFollowsTheFramebuffer) {
    const struct {
        const char* name;
        orvel::window::FramebufferSize size;
        float aspect;
    } cases[] = {
        {"the requested mode", {1920, 1080}, 1920.0F / 1080.0F},
        {"another mode", {1280, 1024}, 1.25F},
        {"a minimised window keeps the last aspect", {0, 0}, 1.25F},
        {"a height of 0 counts as 1", {800, 0}, 800.0F},
    };
    FakeDriver driver({});
    Demo demo = driver.create();
    // The cases share one demo and run in order, so the zero-size case keeps the 1.25 set by the
    // case before it. A zero height counts as 1, giving 800 / 1 = 800.
    for (const auto& c : cases) {
        demo.set_aspect(c.size);
        EXPECT_EQ(demo.scene().camera().aspect, c.aspect) << c.name;
    }
    // The set-up itself divides by the height as given.
    FakeDriver other({});
    // The size given to create is used as given: 640 / 480.
    EXPECT_EQ(other.create(640, 480).scene().camera().aspect, 640.0F / 480.0F);
}

// The start-up nodes turn at 20 degrees per second about +Y and the camera
// dollies back, before beat 64.
TEST(DemoSetUp, StartUpNodesTurnAndTheCameraDolliesBack) {
    FakeDriver driver({});
    Demo demo = driver.create();
    FrameClock clock;
    const float start_z = demo.scene().camera().transform.translation.z;
    // Four frames of 0.5 each make 2 s, hence the 40 degree turn and the 0.5 gain in camera z.
    // carry_beats passes each frame's beats to the next frame, as the loop would.
    for (int i = 0; i < 4; ++i) {
        const auto time = orvel::main::frame_time_at(8.0F, 0.5F);
        demo.timeline_first_half(time, clock);
        demo.timeline_second_half(time);
        orvel::main::carry_beats(clock, time);
    }
    const auto expected = orvel::math::quat_about({0, 1, 0}, 40.0F);
    for (const auto id : {demo.flamingo(), demo.flamingo_end()}) {
        const auto rotation = demo.scene().node(id).transform().rotation;
        // q and -q are the same rotation, so the absolute dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(rotation, expected)), 1.0F, 1e-6F);
    }
    EXPECT_NEAR(demo.scene().camera().transform.translation.z, start_z + 0.5F, 1e-6F);
}

// Destruction releases in the demo's order: the renderer's two buffers, then
// the scene's last material share (program and texture), then the mesh
// buffer's vertex and index buffers and, with its last share, the vertex
// array.
TEST(DemoSetUp, ReleasesInOrder) {
    FakeDriver driver({{"u_Albedo", 1, sampler_2d}});
    std::optional<Demo> demo(driver.create());
    // Rendering once creates the renderer's frame and instance buffers. Their ids are read before
    // the logs are cleared, so that only tear-down calls remain.
    demo->render(orvel::main::frame_time_at(8.0F, 0.016F));
    const auto& renderer = demo->renderer();
    const auto block = renderer.frame_data().buffer().id();
    const auto instances = renderer.instance_buffer().buffer().id();
    driver.fake.calls.clear();
    driver.fake.deleted_buffers.clear();
    demo.reset();

    std::vector<std::string> deletions;
    std::ranges::copy_if(driver.fake.calls, std::back_inserter(deletions),
                         [](const std::string& c) { return c.starts_with("Delete"); });
    EXPECT_THAT(deletions, ElementsAre("DeleteBuffers(1, ptr)", "DeleteBuffers(1, ptr)",
                                       ::testing::StartsWith("DeleteProgram("), "DeleteTextures(1, ptr)",
                                       "DeleteBuffers(1, ptr)", "DeleteBuffers(1, ptr)", "DeleteVertexArrays(1, ptr)"));
    ASSERT_EQ(driver.fake.deleted_buffers.size(), 4U);
    // Of the four deleted buffers, the first two must be the renderer's: frame data, then
    // instances.
    EXPECT_EQ(driver.fake.deleted_buffers[0], block);
    EXPECT_EQ(driver.fake.deleted_buffers[1], instances);
}

} // namespace
