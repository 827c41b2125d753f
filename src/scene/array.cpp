#include "scene/array.hpp"

namespace orvel::scene {

void Array::apply(std::span<const math::Mat4> input, std::vector<math::Mat4>& output) const {
    // Sized for every copy at once and written through a pointer: growing
    // one copy at a time would reallocate until the buffers are warm, and
    // push_back's capacity check on every record keeps the products from
    // being scheduled together.
    const std::size_t first = output.size();
    output.resize(first + static_cast<std::size_t>(count) * input.size());
    math::Mat4* out = output.data() + first;
    const math::Mat4 m = step.matrix();
    math::Mat4 a = math::identity_matrix;
    for (std::uint32_t copy = 0; copy < count; ++copy) {
        for (const math::Mat4& x : input) *out++ = math::multiply(a, x);
        a = math::multiply(m, a);
    }
}

} // namespace orvel::scene
