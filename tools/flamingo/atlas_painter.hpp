#pragma once

// Paints the plumage, legs, beak and eye into the regions of atlas_layout.hpp.
// Everything outside those regions stays transparent black.

#include "image.hpp"

namespace flamingo {

// The plumage colour; the painter keeps it the most frequent one.
inline constexpr Rgb plumage_pink{220, 126, 168};

Image paint_atlas();

} // namespace flamingo
