#pragma once

#include "renderer/renderable.hpp"
#include "scene/node_id.hpp"

#include <cstdint>

namespace orvel::renderer {

// One drawn node: its instance records are instance_data[first_instance,
// first_instance + instance_count).
struct DrawItem {
    scene::NodeId node;
    std::uint64_t first_instance = 0;
    std::uint64_t instance_count = 0;
};

// A run of draw-list items with equal renderables, drawn with one instanced
// call. Holds its own copy of the renderable, so the vertex array and the
// material stay alive while the batch does.
struct Batch {
    Renderable renderable;
    std::uint32_t first_instance = 0;
    std::uint32_t instance_count = 0;
};

} // namespace orvel::renderer
