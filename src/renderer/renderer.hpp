#pragma once

#include "math/math.hpp"
#include "mesh/instance.hpp"
#include "opengl/uniform_buffer.hpp"
#include "renderer/draw_list.hpp"
#include "renderer/frame_data.hpp"
#include "texture/mapper.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvel::scene {
class Scene;
class Node;
} // namespace orvel::scene

namespace orvel::renderer {

// What the last `render` did, counted as it was issued.
struct FrameStats {
    bool rebuilt = false;               // the draw list was rebuilt (else changed-only upload)
    std::uint64_t records_uploaded = 0; // instance records sent to the GPU
    std::uint32_t programs_bound = 0;   // glUseProgram calls
    std::uint32_t draws = 0;            // instanced draw calls
};

// Draws a scene once per frame: writes the FrameData block, brings the GPU
// instance records up to date, then one instanced draw per batch.
//
// The draw list (renderable nodes sorted by material and mesh, each with a
// contiguous range of instance records) is rebuilt only when the scene's
// structure version moves; otherwise only the records of nodes stamped since
// the last frame are recomputed and sent, as one range. Its three arrays are
// emptied and refilled, never shrunk, so a warm frame does not allocate.
class Renderer {
public:
    // Needs the GL context current: the uniform block (bound at point 0), an
    // empty instance buffer and the texture mapper, in that order.
    [[nodiscard]] static Renderer create();

    Renderer(Renderer&&) noexcept = default;
    // Assignment would release the old contents in declaration order, the
    // reverse of the order destruction keeps.
    Renderer& operator=(Renderer&&) = delete;

    // `time`, `delta` and `beat` reach the shaders as u_Time x, y and z.
    // Sets no viewport, clear, depth or blending state; leaves no vertex
    // array bound.
    void render(const scene::Scene& scene, float time, float delta, float beat);

    [[nodiscard]] std::span<const DrawItem> draw_list() const noexcept { return draw_list_; }
    [[nodiscard]] std::span<const math::Mat4> instance_data() const noexcept { return instance_data_; }
    [[nodiscard]] std::span<const Batch> batches() const noexcept { return batches_; }
    [[nodiscard]] std::optional<std::uint64_t> draw_list_version() const noexcept { return draw_list_version_; }
    [[nodiscard]] std::uint64_t uploaded_tick() const noexcept { return uploaded_tick_; }
    [[nodiscard]] const mesh::InstanceBuffer& instance_buffer() const noexcept { return instance_buffer_; }
    [[nodiscard]] const texture::TextureMapper& texture_mapper() const noexcept { return texture_mapper_; }
    [[nodiscard]] const opengl::UniformBuffer<FrameData>& frame_data() const noexcept { return frame_data_; }
    [[nodiscard]] const FrameStats& last_frame() const noexcept { return stats_; }

private:
    Renderer(opengl::UniformBuffer<FrameData> frame_data, mesh::InstanceBuffer instance_buffer,
             texture::TextureMapper texture_mapper) noexcept;

    // A drawn node as the rebuild gathers it: its batch key is read once, so
    // sorting and splitting into batches compare keys, not nodes.
    struct DrawCandidate {
        BatchKey key;
        scene::NodeId id;
        const scene::Node* node = nullptr;
    };

    void rebuild_draw_list(const scene::Scene& scene);
    void upload_changed_instances(const scene::Scene& scene);
    void draw_batches();

    // Members are destroyed in reverse order: the uniform buffer's name is
    // deleted first, then the instance buffer's; the batches' references go
    // last.
    FrameStats stats_;
    std::uint64_t uploaded_tick_ = 0;
    std::optional<std::uint64_t> draw_list_version_;
    std::vector<Batch> batches_;
    std::vector<math::Mat4> instance_data_;
    std::vector<DrawItem> draw_list_;
    std::vector<DrawCandidate> candidates_;
    texture::TextureMapper texture_mapper_;
    mesh::InstanceBuffer instance_buffer_;
    opengl::UniformBuffer<FrameData> frame_data_;
};

} // namespace orvel::renderer
