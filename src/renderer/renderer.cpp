#include "renderer/renderer.hpp"

#include "core/fatal.hpp"
#include "core/trace.hpp"
#include "opengl/gl.hpp"
#include "scene/scene.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace orvel::renderer {

namespace {

constexpr std::string_view span_target = "orvel::renderer";

// Room for `more` records, growing geometrically: reserving the exact sum
// node by node would copy the whole array once per node.
void reserve_more(std::vector<math::Mat4>& records, std::size_t more) {
    const std::size_t needed = records.size() + more;
    if (needed > records.capacity()) records.reserve(std::max(needed, 2 * records.capacity()));
}

} // namespace

Renderer Renderer::create() {
    opengl::UniformBuffer<FrameData> frame_data;
    mesh::InstanceBuffer instance_buffer = mesh::InstanceBuffer::create();
    texture::TextureMapper texture_mapper;
    return Renderer(std::move(frame_data), std::move(instance_buffer), std::move(texture_mapper));
}

Renderer::Renderer(opengl::UniformBuffer<FrameData> frame_data, mesh::InstanceBuffer instance_buffer,
                   texture::TextureMapper texture_mapper) noexcept
    : texture_mapper_(std::move(texture_mapper)), instance_buffer_(std::move(instance_buffer)),
      frame_data_(std::move(frame_data)) {}

void Renderer::render(const scene::Scene& scene, float time, float delta, float beat) {
    const trace::Span span(span_target, "render");
    stats_ = FrameStats{};

    const Camera& camera = scene.camera();
    const FrameData block{
        .u_View = camera.view,
        .u_Projection = camera.projection_matrix,
        .u_ViewProjection = camera.view_projection,
        .u_CameraPosition = math::Vec4(camera.transform.translation, 1.0F),
        .u_SunDirection = math::Vec4(scene.sun_direction(), 0.0F),
        .u_Time = math::Vec4(time, delta, beat, 0.0F),
    };
    frame_data_.write(block);

    if (draw_list_version_ == scene.structure_version()) {
        upload_changed_instances(scene);
    } else {
        rebuild_draw_list(scene);
    }
    // What was just uploaded is not sent again by the next frame.
    uploaded_tick_ = scene.tick();

    draw_batches();
}

void Renderer::rebuild_draw_list(const scene::Scene& scene) {
    const trace::Span span(span_target, "rebuild_draw_list");
    stats_.rebuilt = true;

    candidates_.clear();
    scene.for_each_node([this](scene::NodeId id, const scene::Node& node) {
        if (node.renderable().has_value()) candidates_.push_back({node.renderable()->batch_key(), id, &node});
    });
    // Grouped by material, then by mesh. Nodes with equal keys share one
    // instanced draw, so their order among themselves is left to the sort.
    std::sort(candidates_.begin(), candidates_.end(),
              [](const DrawCandidate& a, const DrawCandidate& b) { return a.key < b.key; });

    draw_list_.clear();
    instance_data_.clear();
    for (const DrawCandidate& candidate : candidates_) {
        const scene::Node& node = *candidate.node;
        const scene::ModifierStack& stack = node.modifiers();
        draw_list_.push_back(DrawItem{candidate.id, instance_data_.size(), stack.instance_count()});
        if (stack.slots().empty()) {
            instance_data_.push_back(node.world());
            continue;
        }
        // Modifier instances are in the node's local space.
        const auto instances = stack.instances();
        reserve_more(instance_data_, instances.size());
        for (const math::Mat4& local : instances) instance_data_.push_back(math::multiply(node.world(), local));
    }

    batches_.clear();
    std::size_t run_start = 0;
    for (std::size_t i = 1; i <= candidates_.size(); ++i) {
        if (i < candidates_.size() && candidates_[i].key == candidates_[run_start].key) continue;
        const DrawItem& first = draw_list_[run_start];
        const DrawItem& last = draw_list_[i - 1];
        batches_.push_back(
            Batch{*candidates_[run_start].node->renderable(), static_cast<std::uint32_t>(first.first_instance),
                  static_cast<std::uint32_t>(last.first_instance + last.instance_count - first.first_instance)});
        run_start = i;
    }

    instance_buffer_.write(0, instance_data_);
    stats_.records_uploaded = instance_data_.size();
    draw_list_version_ = scene.structure_version();
}

void Renderer::upload_changed_instances(const scene::Scene& scene) {
    const trace::Span span(span_target, "upload_changed_instances");
    const std::uint64_t seen = uploaded_tick_;
    // Nothing stamped since the last frame: no node needs a visit, so a
    // static scene costs its batches, not its nodes.
    if (scene.changed_tick() <= seen) return;
    std::optional<std::uint64_t> start;
    std::uint64_t end = 0;

    for (const DrawItem& item : draw_list_) {
        const scene::Node& node = scene.node(item.node);
        if (node.world_tick() <= seen && node.instances_tick() <= seen) continue;

        if (item.first_instance > instance_data_.size() ||
            item.instance_count > instance_data_.size() - item.first_instance) {
            fatal("a draw-list item's instance range lies beyond the instance data");
        }
        math::Mat4* records = instance_data_.data() + item.first_instance;
        const scene::ModifierStack& stack = node.modifiers();
        if (stack.slots().empty()) {
            if (item.instance_count > 0) records[0] = node.world();
        } else {
            // A changed count would have moved the structure version and
            // led to a rebuild, so the two lengths agree; write no more than
            // either has all the same.
            const auto instances = stack.instances();
            const std::uint64_t count = std::min<std::uint64_t>(item.instance_count, instances.size());
            for (std::uint64_t k = 0; k < count; ++k) records[k] = math::multiply(node.world(), instances[k]);
        }

        if (!start.has_value()) start = item.first_instance;
        end = item.first_instance + item.instance_count;
    }

    if (!start.has_value()) return;
    // One upload from the first changed record to the last, resending the
    // unchanged records in between: the draw list is sorted by material and
    // mesh, not by change, and one call beats many small ones.
    const auto first = static_cast<std::size_t>(*start);
    const auto count = static_cast<std::size_t>(end - *start);
    instance_buffer_.write(*start, std::span<const math::Mat4>(instance_data_).subspan(first, count));
    stats_.records_uploaded = count;
}

void Renderer::draw_batches() {
    const shader::Material* bound = nullptr;
    for (const Batch& batch : batches_) {
        const shader::Material* material = batch.renderable.material().get();
        if (material != bound) {
            gl().UseProgram(material->program()->program().id());
            ++stats_.programs_bound;
            for (const shader::MaterialTexture& binding : material->textures()) {
                texture_mapper_.bind(binding.unit, *binding.texture);
            }
            bound = material;
        }
        batch.renderable.mesh().draw_instanced(instance_buffer_, batch.first_instance, batch.instance_count);
        ++stats_.draws;
    }
    gl().BindVertexArray(0);
}

} // namespace orvel::renderer
