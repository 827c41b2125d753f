#pragma once

// The flamingo: two eight-sided tubes (body, neck) and twelve boxes (head,
// beak, wings, tail, legs, feet). It faces -Z and stands on y = -2.

#include "part.hpp"

#include <vector>

namespace flamingo {

std::vector<Part> build_flamingo();

} // namespace flamingo
