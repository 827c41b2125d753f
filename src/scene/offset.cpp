#include "scene/offset.hpp"

namespace orvel::scene {

void Offset::apply(std::span<const renderer::Mat4> input, std::vector<renderer::Mat4>& output) const {
    const renderer::Mat4 m = transform.matrix();
    output.reserve(output.size() + input.size());
    for (const renderer::Mat4& x : input) output.push_back(renderer::multiply(m, x));
}

} // namespace orvel::scene
