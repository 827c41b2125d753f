#include "scene/array.hpp"

namespace orvel::scene {

void Array::apply(std::span<const renderer::Mat4> input, std::vector<renderer::Mat4>& output) const {
    // Room for every copy at once: growing one copy at a time would
    // reallocate on each copy until the buffers are warm.
    output.reserve(output.size() + static_cast<std::size_t>(count) * input.size());
    const renderer::Mat4 m = step.matrix();
    renderer::Mat4 a = renderer::identity_matrix;
    for (std::uint32_t copy = 0; copy < count; ++copy) {
        for (const renderer::Mat4& x : input) output.push_back(a * x);
        a = m * a;
    }
}

} // namespace orvel::scene
