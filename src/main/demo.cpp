/*
 * Builds the demo from its assets with a GL context current, then serves as the frame loop's
 * stages. create decodes and uploads the texture, links and prints the shader program, parses the
 * model and uploads its mesh, and sets up the camera and a scene with two start-up nodes. It hands
 * all of this, with a timeline over those nodes, to the private constructor. The per-frame methods
 * each forward to the timeline, the scene or the renderer.
 */
#include "main/demo.hpp"

#include "core/fatal.hpp"
#include "core/text_form.hpp"
#include "renderer/camera.hpp"
#include "scene/node.hpp"
#include "shader/material.hpp"
#include "shader/shader.hpp"
#include "texture/texture2d.hpp"

#include <memory>
#include <string>
#include <utility>

namespace orvel::main {

namespace {

// 1.0471976 is pi/3 radians, a vertical field of view of 60 degrees.
constexpr renderer::Perspective demo_projection{.fovy = 1.0471976F, .near = 0.1F, .far = 1000.0F};
// The single-precision value just above the square root of 3, not the
// nearest one (1.7320508): the opening shot is framed with it.
constexpr float camera_start_z = 1.7320509F;

} // namespace

Demo Demo::create(const DemoAssets& assets, std::uint32_t width, std::uint32_t height, const TextSink& print,
                  RandomBits& random) {
    // The decoded image is kept and ends up in image_, which is released last.
    texture::ImageTexture image = texture::ImageTexture::from_data(assets.texture_png);
    auto texture = std::make_shared<texture::Texture2D>(texture::Texture2D::from_data(image));
    texture->set_filter(texture::TextureFilter::Nearest);

    mesh::MeshBuffer mesh_buffer = mesh::MeshBuffer::create();

    auto linked = shader::ShaderSource()
                      .attach(shader::ShaderStage::Vertex, assets.vertex_shader)
                      .attach(shader::ShaderStage::Fragment, assets.fragment_shader)
                      .link();
    if (!linked) fatal(shader::describe(linked.error()));
    // The program is shared as const so that the material can hold it; its text form is printed
    // once, right here.
    auto program = std::make_shared<const shader::LinkedProgram>(std::move(*linked));
    print("Program: " + text_form::render(*program) + "\n");

    // A program without a 2D sampler "u_Albedo" draws untextured: the
    // material then keeps no texture, and nothing is said.
    auto material = std::make_shared<shader::Material>(program);
    (void)material->set_texture("u_Albedo", std::move(texture));

    auto model = mesh::Mesh::from_obj(assets.model_obj);
    if (!model) fatal(mesh::describe(model.error()));

    // The aspect ratio is width over height, so 1920 by 1080 gives about 1.78; the caller ensures
    // neither is zero.
    renderer::Camera camera(demo_projection, static_cast<float>(width) / static_cast<float>(height));

    // A single renderable is built from the uploaded mesh and the material; both start-up nodes
    // receive copies of it, and timeline_first_half is handed it again each frame.
    renderer::Renderable renderable_template(mesh_buffer.buffer_mesh(*model), std::move(material));

    scene::Scene scene(std::move(camera));
    scene.camera().transform.translation = {0.0F, 0.0F, camera_start_z};

    const scene::NodeId flamingo = scene.spawn(scene::Node("flamingo").with_renderable(renderable_template));
    const scene::NodeId flamingo_end = scene.spawn(scene::Node("flamingo_end").with_renderable(renderable_template));

    renderer::Renderer renderer = renderer::Renderer::create();

    // The model's CPU copy is moved in only after its mesh has been uploaded from it.
    return Demo(std::move(image), std::move(mesh_buffer), std::move(*model), std::move(scene),
                std::move(renderable_template), Timeline(flamingo, flamingo_end, random), std::move(renderer));
}

Demo::Demo(texture::ImageTexture image, mesh::MeshBuffer mesh_buffer, mesh::Mesh model, scene::Scene scene,
           renderer::Renderable renderable_template, Timeline timeline, renderer::Renderer renderer) noexcept
    : image_(std::move(image)), mesh_buffer_(std::move(mesh_buffer)), model_(std::move(model)),
      scene_(std::move(scene)), template_(std::move(renderable_template)), timeline_(timeline),
      renderer_(std::move(renderer)) {}

void Demo::timeline_first_half(const FrameTime& time, FrameClock& clock) {
    timeline_.first_half(scene_, template_, time, clock);
}

void Demo::set_aspect(window::FramebufferSize size) {
    // A minimised window reports 0 x 0: an aspect ratio of 0 would stop the
    // camera, so the last one stays until the window has a size again.
    if (size.width == 0) return;
    // A width of 800 with a height of 0 gives an aspect ratio of 800 rather than a division by
    // zero.
    const std::uint32_t height = size.height == 0 ? 1 : size.height;
    scene_.camera().aspect = static_cast<float>(size.width) / static_cast<float>(height);
}

void Demo::timeline_second_half(const FrameTime& time) { timeline_.second_half(scene_, time); }

void Demo::update_scene(const FrameTime& time) {
    scene_.process(time.t, time.dt);
    scene_.update();
}

void Demo::draw(const FrameTime& time) { renderer_.render(scene_, time.t, time.dt, time.beat); }

} // namespace orvel::main
