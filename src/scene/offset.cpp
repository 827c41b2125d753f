/*
 * Left-multiplies each input instance by the transform's matrix, appending the results in input
 * order.
 */
#include "scene/offset.hpp"

namespace orvel::scene {

void Offset::apply(std::span<const math::Mat4> input, std::vector<math::Mat4>& output) const {
    const math::Mat4 m = transform.matrix();
    // Room for every product up front, so the pushes below do not reallocate.
    output.reserve(output.size() + input.size());
    for (const math::Mat4& x : input) output.push_back(math::multiply(m, x));
}

} // namespace orvel::scene
