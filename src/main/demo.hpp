#pragma once

#include "main/assets.hpp"
#include "main/frame_loop.hpp"
#include "main/random.hpp"
#include "main/timeline.hpp"
#include "mesh/mesh.hpp"
#include "mesh/mesh_buffer.hpp"
#include "renderer/renderable.hpp"
#include "renderer/renderer.hpp"
#include "scene/node_id.hpp"
#include "scene/scene.hpp"
#include "texture/image_texture.hpp"
#include "window/window.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace orvel::main {

// Receives the start-up texts ("Program: ..."); the demo writes them to
// standard output.
using TextSink = std::function<void(std::string_view)>;

// The demo's rendering objects and timeline, built once with the GL context
// current and fitted into the frame loop.
//
// Members are declared in the reverse of their release order, so that
// destruction releases them as the demo must: the renderer, the timeline's
// ring records, the renderable template, the scene (with the last shares of
// the material, program and texture), the model's CPU copy, the mesh buffer,
// then the decoded image.
class Demo final : public FrameStages {
public:
    // Texture (nearest filtering), mesh buffer, program (printed), material,
    // model, camera (aspect `width` / `height`), mesh upload, scene with the
    // start-up nodes "flamingo" and "flamingo_end", renderer; then the
    // timeline, drawing its random numbers from `random` (which must outlive
    // the demo). A failed step is a fatal stop with its message.
    [[nodiscard]] static Demo create(const DemoAssets& assets, std::uint32_t width, std::uint32_t height,
                                     const TextSink& print, RandomBits& random);

    Demo(Demo&&) noexcept = default;
    Demo& operator=(Demo&&) = delete;

    void timeline_first_half(const FrameTime& time, FrameClock& clock) override;
    // A height of 0 counts as 1; a width of 0 (a minimised window) keeps the
    // aspect ratio as it was.
    void set_aspect(window::FramebufferSize size) override;
    void timeline_second_half(const FrameTime& time) override;
    // Scene::process and Scene::update with t and dt.
    void update_scene(const FrameTime& time) override;
    // Renderer::render with t, dt and beat.
    void draw(const FrameTime& time) override;
    // Both, as one frame of the loop runs them.
    void render(const FrameTime& time) {
        update_scene(time);
        draw(time);
    }

    [[nodiscard]] scene::Scene& scene() noexcept { return scene_; }
    [[nodiscard]] const scene::Scene& scene() const noexcept { return scene_; }
    [[nodiscard]] const renderer::Renderer& renderer() const noexcept { return renderer_; }
    [[nodiscard]] const renderer::Renderable& renderable_template() const noexcept { return template_; }
    [[nodiscard]] const Timeline& timeline() const noexcept { return timeline_; }
    [[nodiscard]] scene::NodeId flamingo() const noexcept { return timeline_.flamingo(); }
    [[nodiscard]] scene::NodeId flamingo_end() const noexcept { return timeline_.flamingo_end(); }

private:
    Demo(texture::ImageTexture image, mesh::MeshBuffer mesh_buffer, mesh::Mesh model, scene::Scene scene,
         renderer::Renderable renderable_template, Timeline timeline, renderer::Renderer renderer) noexcept;

    texture::ImageTexture image_;
    mesh::MeshBuffer mesh_buffer_;
    mesh::Mesh model_;
    scene::Scene scene_;
    renderer::Renderable template_;
    Timeline timeline_;
    renderer::Renderer renderer_;
};

} // namespace orvel::main
